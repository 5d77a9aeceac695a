/*
 * Derives the tray item's whole look from one session state, keeping nothing between calls. The
 * running case picks the tooltip and the entries at the top; the window, settings and quit entries
 * follow in every case.
 */
#include "VelloraApp/StatusItemPresentation.h"

#include "VelloraProduct/qml/Design/VLTimer.h"

namespace vellora {

StatusItemPresentation StatusItemPresentation::of(const StatusItemState& state) {
    using Running = StatusItemState::Running;
    StatusItemPresentation p;
    // The window's chip shows the same time: "1:14", not "01:14".
    const QString timer = VLTimer::display(state.timerText);
    // Set for a conversation as well as for a recording.
    p.recordingGlyph = state.active();
    p.title = state.active() ? QStringLiteral(" ") + timer : QString();
    switch (state.running) {
    case Running::recording:
        p.tooltip = QStringLiteral("Vellora · Recording ") + timer;
        p.menu.push_back({QStringLiteral("Recording · ") + timer, Action::none, false, {}});
        // Once the recording can no longer be stopped, the entry stays in its place but is
        // disabled.
        p.menu.push_back({QStringLiteral("Stop Recording and Save Note"), Action::toggleRecording, state.recordingStoppable, {}});
        break;
    case Running::conversation:
        p.tooltip = QStringLiteral("Vellora · Talk ") + timer;
        p.menu.push_back({QStringLiteral("Talk in progress · ") + timer, Action::none, false, {}});
        p.menu.push_back({QStringLiteral("Show Conversation"), Action::openSession, true, {}});
        break;
    case Running::nothing:
        p.tooltip = QStringLiteral("Vellora");
        p.menu.push_back({QStringLiteral("Start Recording"), Action::toggleRecording, true, {}});
        break;
    }
    // A default entry has an empty title, which makes it a separator: disabled and without an
    // action.
    p.menu.push_back({});
    p.menu.push_back({QStringLiteral("Open Vellora"), Action::openWindow, true, {}});
    p.menu.push_back({QStringLiteral("Settings…"), Action::openSettings, true, {}});
    p.menu.push_back({});
    p.menu.push_back({QStringLiteral("Quit Vellora"), Action::quit, true, QStringLiteral("Ctrl+Q")});
    return p;
}

} // namespace vellora
