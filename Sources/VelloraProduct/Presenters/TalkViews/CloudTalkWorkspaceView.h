#pragma once

#include "VelloraProduct/Presenters/TalkViews/TalkTimelineModel.h"
#include "VelloraProduct/Presenters/TalkViews/WorkspaceTalkPresentation.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace vellora {

class NotesHost;

// The state and actions of the workspace Talk button and the Talk side
// panel, for their QML: the faces of WorkspaceTalkPresentation over the
// window's notes model, its cloud talk engine and the window's fixed
// rendering state. Starting always goes through
// NotesModel::startTalkInWorkspace. Keeps no state of its own; main thread.
class CloudTalkWorkspaceView : public WindowView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vellora::WorkspaceTalkButtonFace button READ button NOTIFY changed)
    Q_PROPERTY(vellora::WorkspaceTalkPanelFace panel READ panel NOTIFY changed)
    Q_PROPERTY(QString context READ context NOTIFY changed)
    // A fixed Talk state of the window's rendering fixture is shown.
    Q_PROPERTY(bool fixed READ fixed NOTIFY windowChanged)
    // The conversation's groups for the compact TalkTimeline.
    Q_PROPERTY(vellora::TalkTimelineModel* timeline READ timeline CONSTANT)

public:
    explicit CloudTalkWorkspaceView(QObject* parent = nullptr);
    ~CloudTalkWorkspaceView() override;

    WorkspaceTalkSnapshot snapshot() const;
    WorkspaceTalkButtonFace button() const;
    WorkspaceTalkPanelFace panel() const;
    QString context() const;
    TalkTimelineModel* timeline() { return &m_timeline; }
    bool fixed() const { return forced() != nullptr; }

    // The toolbar button: starts Talk, or while busy shows or hides the panel.
    Q_INVOKABLE void pressButton();
    // The panel's start button.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void hide();
    Q_INVOKABLE void addCredits();
    // The timeline's note link: the note in its section, the search cleared.
    Q_INVOKABLE void openNote(const QString& id);
    Q_INVOKABLE void undo(const QString& changeID);

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    const NotesWindowFixture::Talk* forced() const;
    void refresh();

    TalkTimelineModel m_timeline;
};

} // namespace vellora
