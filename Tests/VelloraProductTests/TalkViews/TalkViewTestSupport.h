#pragma once

#include "../Talk/CloudTalkTestSupport.h"
#include "../Window/WindowTestSupport.h"

#include "Artefacts.h"
#include "QmlTestSupport.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace vellora::test {

// Every command posted on the application's notification centre while it lives.
class PostedCommands {
public:
    PostedCommands() : m_spy(&NotificationCenter::defaultCenter(), &NotificationCenter::posted) {}
    QStringList names() const {
        QStringList list;
        for (const QList<QVariant>& call : m_spy) list << call.at(0).toString();
        return list;
    }

private:
    QSignalSpy m_spy;
};

// The cloud engine on the scripted peer and the fake service, with the real
// main window loaded offscreen around its notes model; a QML warning fails.
class TalkWindowFixture : public LoadedWindowOn<CloudTalkFixture> {
protected:
    QQuickWindow* load(NotesModel& notes, NotesWindowFixture fixture = {}) {
        return LoadedWindowOn<CloudTalkFixture>::load(notes, std::move(fixture), {1100, 700});
    }

    // Waits until the item exists, shows and is enabled, then clicks its centre.
    void waitAndClick(const QString& name) {
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* target = item(name);
            return target && target->isVisible() && target->isEnabled();
        })) << name.toStdString();
        clickCentre(window, item(name));
    }

    QString textOf(const QString& name) const {
        QObject* found = findByName(window, name);
        return found ? found->property("text").toString() : QString();
    }

    // The first note of the library opened in the editor with unsaved edits
    // (no delayed save pending: the draft is set as it stands).
    void openWithUnsavedEdits(NotesModel& notes, const QString& body) {
        ASSERT_FALSE(notes.notes().empty());
        const notes::Note note = notes.notes().front().toNote();
        notes.setSection(QStringLiteral("notes"));
        notes.select(note);
        NotesModel::Drafts drafts = notes.drafts();
        NoteDraft& draft = drafts.at(note.id);
        draft.body = body;
        draft.generation += 1;
        draft.status = draft_status::unsaved;
        notes.setDrafts(drafts);
        settleLayout(window);
    }

    // Index of the first recorded request to the method and path (below
    // "/api/v1/"); -1 without one.
    int requestIndex(const std::string& method, const std::string& pathPrefix) const {
        const auto all = service.requests();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].method == method && all[i].path.rfind("/api/v1/" + pathPrefix, 0) == 0) return int(i);
        return -1;
    }

    // Artefacts of the window in the four appearances.
    void saveAppearances(const QString& view) {
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            // The pointer rests on the page's title, where no help text shows.
            QTest::mouseMove(window, QPoint(window->width() / 2, 22));
            settleLayout(window);
            saveArtefact(window, QStringLiteral("talk"), view, appearance);
        }
        artefactAppearances().front().apply();
    }
};

} // namespace vellora::test
