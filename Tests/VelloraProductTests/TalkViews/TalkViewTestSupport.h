#pragma once

#include "VelloraProductTests/Capture/CaptureViewHost.h"
#include "VelloraProductTests/Talk/CloudTalkTestSupport.h"
#include "VelloraProductTests/TalkViews/FixedTalkSource.h"
#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "Artefacts.h"
#include "QmlTestSupport.h"
#include "TestCases.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/TalkViews/TalkPanelView.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

// The Talk views' tests: a Talk view alone in a window (TalkViewHost), or
// the real main window around the cloud engine (TalkWindowFixture).
namespace vellora::test {

inline const QUrl talkPanelUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Talk/TalkPanel.qml"));
inline const QUrl talkOptionsUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Talk/TalkOptions.qml"));
inline const QUrl talkDividerUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Talk/TalkDivider.qml"));

// A change as the engine records it.
inline TalkChange change(const QString& id, std::optional<VoiceCloudTool> tool, TalkChange::State state,
                         std::vector<TalkChange::NoteReference> notes = {}, std::optional<int> after = std::nullopt) {
    return TalkChange(id, tool, std::nullopt, state, std::move(notes), std::nullopt, {}, after, std::nullopt);
}

inline TalkChange::NoteReference noteRef(const char* id, const char* title) {
    return {QString::fromUtf8(id), QString::fromUtf8(title), std::nullopt, false};
}

inline TalkLine line(int id, VoiceTranscriptSpeaker speaker, const QString& text) {
    TalkLine l(id, speaker, QString());
    l.append(text);
    return l;
}

// A Talk view alone in a window over the engine's fixture: the cloud model
// with the voice account, the realtime routes and the scripted peer.
class TalkViewHost : public ViewHostOver<CloudTalkFixture> {
protected:
    void TearDown() override {
        unload();
        view.reset();
        ViewHostOver<CloudTalkFixture>::TearDown();
    }

    // The model's engine, configured, with its availability answered.
    CloudTalkModel& readyEngine(ScriptedLivePeer::Script script = {}) {
        CloudTalkModel& engine = talk(std::move(script));
        runTask(engine.refreshAvailability(true));
        EXPECT_EQ(model->talkAvailability().state(), TalkAvailability::State::ready);
        return engine;
    }

    // The panel over the model with the window fixture.
    TalkPanelView* loadPanel(NotesWindowFixture fixture = {}, QSize size = {560, 640}) {
        NotesModel& notes = model ? *model : voiceModel();
        unload();
        view = std::make_unique<NotesWindowView>(notes, std::move(fixture));
        if (!load(talkPanelUrl, {{QStringLiteral("window"), QVariant::fromValue(view.get())}}, size, true)) return nullptr;
        return presenter<TalkPanelView>("view");
    }

    // Waits until the named item shows.
    bool showsSoon(const QString& name) {
        return waitUntil([&] { return shown(name); }, std::chrono::seconds(5));
    }

    // Clicks the named control once it is enabled.
    void press(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return item(name) && item(name)->isEnabled(); })) << name.toStdString();
        click(name);
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QQuickTest::qWaitForPolish(window);
        QTest::keyClick(window, key, modifiers);
        settle();
    }

    // Clicks the item named `child` inside the item named `parent`.
    void clickIn(const QString& parent, const QString& child) {
        QQuickItem* outer = item(parent);
        ASSERT_NE(outer, nullptr) << parent.toStdString();
        auto* target = qobject_cast<QQuickItem*>(findByName(outer, child));
        ASSERT_NE(target, nullptr) << child.toStdString();
        ASSERT_TRUE(waitUntil([&] { return target->isVisible() && target->width() > 0 && target->height() > 0; }));
        QQuickTest::qWaitForPolish(window);
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        settle();
    }

    // The item named `child` inside the item named `parent`.
    QQuickItem* inside(const QString& parent, const QString& child) const {
        QQuickItem* outer = item(parent);
        return outer ? qobject_cast<QQuickItem*>(findByName(outer, child)) : nullptr;
    }
    bool shownInside(const QString& parent, const QString& child) const {
        return isShown(inside(parent, child)) && shown(parent);
    }

    // The named list shows its end (within a point).
    bool atEndOf(const QString& name) const {
        QQuickItem* list = item(name);
        if (!list) return false;
        const double contentY = list->property("contentY").toDouble();
        const double bottom = list->property("originY").toDouble() + list->property("contentHeight").toDouble()
                              + list->property("bottomMargin").toDouble();
        return contentY + list->height() >= bottom - 1;
    }

    std::unique_ptr<NotesWindowView> view;
};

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
        notes.navigation().setSection(QStringLiteral("notes"));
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
