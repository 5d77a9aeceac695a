#pragma once

#include "VelloraProductTests/Notes/NotesTestSupport.h"

#include "Artefacts.h"
#include "QmlTestSupport.h"
#include "QmlWindowFixture.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace vellora::test {

// A page of the detail column loaded offscreen in a window of its own,
// around a local-library model whose notes are in a real store; a QML
// warning fails the test.
class PageFixture : public NotesFixture, public QmlWindowFixture {
protected:
    void TearDown() override {
        closePage();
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
        closePage();
        view = std::make_unique<NotesWindowView>(*model, std::move(fixture));
        root = loadView(QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/%1.qml").arg(page)),
                        {{QStringLiteral("window"), QVariant::fromValue(view.get())}}, size);
        return root;
    }

    // The page and its window go (their warnings fail the test), then its view.
    void closePage() {
        root = nullptr;
        closeWindow();
        view.reset();
    }

    std::unique_ptr<NotesWindowView> view;
    QQuickItem* root = nullptr;
};

} // namespace vellora::test
