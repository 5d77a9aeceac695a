#pragma once

#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vellora {

class NotesModel;
class NotesWindowCommand;
struct NotesWindowFixture;

// The running-session chip of the window's header and compact chrome: shown
// while a recording or conversation can be stopped, where the header places
// it (the compact window always does). Follows the models it reads; main
// thread only.
class ChipPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the window's view")
    Q_PROPERTY(vellora::ChipFace face READ face NOTIFY changed)

public:
    ChipPresenter(NotesModel& model, const NotesWindowFixture& fixture, NotesWindowCommand& commands);

    ChipFace face() const;
    // A cloud conversation's chip opens or closes the workspace's Talk
    // panel; any other opens the capture page.
    void clicked();

Q_SIGNALS:
    void changed();

private:
    NotesModel& m_model;
    const NotesWindowFixture& m_fixture;
    NotesWindowCommand& m_commands;
};

} // namespace vellora
