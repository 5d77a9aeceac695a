#pragma once

#include "CaptureViewHost.h"
#include "CloudTalkTestSupport.h"
#include "FixedTalkSource.h"

#include "Artefacts.h"
#include "TestCases.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/TalkViews/TalkPanelView.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QUrl>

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

} // namespace vellora::test
