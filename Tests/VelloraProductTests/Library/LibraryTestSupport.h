#pragma once

#include "../Notes/NotesTestSupport.h"

#include "Artefacts.h"
#include "QmlTestSupport.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Window/NotesWindowView.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace vellora::test {

// A page of the detail column loaded offscreen in a window of its own,
// around a local-library model whose notes are in a real store.
class PageFixture : public NotesFixture {
protected:
    void TearDown() override {
        window.reset();
        loader.reset();
        view.reset();
        NotesFixture::TearDown();
    }

    // Stores a note (created in order, so later ones are newer) and returns it.
    notes::Note store(const QString& title, const QString& body, QStringList labels = {}, bool pinned = false,
                      bool trashed = false) {
        NotesModel& notes = *model;
        notes::Note note = notes.localStore().create(notes::NoteInput(std::nullopt, title, body, labels, pinned, std::nullopt),
                                                     QUuid::createUuid().toString());
        if (trashed)
            note = notes.localStore().update(
                note.id, notes::NoteInput(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, note.revision),
                true);
        return note;
    }

    void reload() { runTask(model->refresh()); }

    QQuickItem* load(const QString& page, QSize size = {760, 560}, NotesWindowFixture fixture = {}) {
        window.reset();
        loader.reset();
        view = std::make_unique<NotesWindowView>(*model, std::move(fixture));
        loader = std::make_unique<QmlLoader>();
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        auto* item = qobject_cast<QQuickItem*>(
            loader->createFromUrl(QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/%1.qml").arg(page)),
                                  {{QStringLiteral("window"), QVariant::fromValue(view.get())}}));
        if (!item) return nullptr;
        item->setParentItem(window->contentItem());
        item->setSize(size);
        window->show();
        if (!waitUntil([&] { return window->isExposed(); })) return nullptr;
        window->requestActivate();
        waitUntil([&] { return window->isActive(); });
        root = item;
        return item;
    }

    QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(findByName(root, name)); }
    bool shown(const QString& name) const {
        QQuickItem* found = item(name);
        if (!found || !found->isVisible() || found->width() <= 0) return false;
        for (QQuickItem* up = found; up; up = up->parentItem())
            if (!up->isVisible()) return false;
        return true;
    }

    void click(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(shown(name)) << name.toStdString();
        clickCentre(window.get(), target);
    }

    // Real key presses, one per character (ASCII).
    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(window.get(), char(c.toLatin1()));
    }

    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QQuickItem* any = root;
        if (any && any->window()) any->window()->grabWindow(); // lays out and polishes
    }

    std::unique_ptr<NotesWindowView> view;
    std::unique_ptr<QmlLoader> loader;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
};

} // namespace vellora::test
