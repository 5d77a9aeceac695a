#pragma once

#include "VelloraProduct/Presenters/TalkViews/CloudTalkSource.h"
#include "VelloraProduct/Presenters/TalkViews/TalkFaces.h"
#include "VelloraProduct/Presenters/TalkViews/TalkPanelPresentation.h"
#include "VelloraProduct/Presenters/TalkViews/TalkTimelineModel.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"
#include "VelloraSupport/TaskHandle.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The capture page's Talk panel: the panel's decisions over the readings of
// the window's cloud talk engine (through its source) and the window
// fixture, the timeline as a list model, and the actions, each a task
// nobody awaits. The only work tied to the panel is its appearance task.
// Main thread only.
class TalkPanelView : public WindowView {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(vellora::TalkPanelFace panel READ panel NOTIFY changed)
    Q_PROPERTY(QString scrollKey READ scrollKey NOTIFY changed)
    Q_PROPERTY(vellora::TalkTimelineModel* timeline READ timeline CONSTANT)
    Q_PROPERTY(QString microphoneFixture READ microphoneFixture NOTIFY changed)
    Q_PROPERTY(bool microphoneCapturing READ microphoneCapturing NOTIFY changed)

public:
    explicit TalkPanelView(QObject* parent = nullptr);
    ~TalkPanelView() override;

    const TalkPanelFace& panel() const noexcept { return m_panel; }
    const QString& scrollKey() const noexcept { return m_scrollKey; }
    TalkTimelineModel* timeline() { return &m_timeline; }
    QString microphoneFixture() const;
    bool microphoneCapturing() const;

    // Replaces the source of the engine's readings; the panel then reads and
    // calls only it.
    void setSource(std::shared_ptr<CloudTalkSource> source);
    CloudTalkSource* source() const { return m_source.get(); }

    // The snapshot the panel shows now.
    TalkPanelSnapshot snapshot() const;
    // Reads the models again; what changed reaches the view.
    void refresh();

    // While the panel is on screen: its appearance task runs.
    Q_INVOKABLE void setOnScreen(bool onScreen);
    // A button: "start", "cancel", "mute", "end", "newConversation",
    // "checkAvailability", "checkReceipt", "recordInstead", "manageCredits".
    Q_INVOKABLE void press(const QString& key);
    Q_INVOKABLE void undo(const QString& changeID);
    Q_INVOKABLE void open(const QString& noteID);

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    const NotesWindowFixture::Talk* forced() const;

    TalkTimelineModel m_timeline;
    TalkPanelFace m_panel;
    QString m_scrollKey;
    TaskHandle m_appearance;
    // Last, so that it lets go of its source before the rest goes.
    CloudTalkSourceSlot m_source{this, [this] { refresh(); }};
};

} // namespace vellora
