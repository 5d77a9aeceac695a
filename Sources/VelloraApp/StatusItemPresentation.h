#pragma once

#include <QString>
#include <vector>

namespace vellora {

// What runs, as the menu-bar item shows it: a local recording, else a
// conversation (cloud or local), else nothing. A cloud recording alone
// counts as nothing.
struct StatusItemState {
    enum class Running { nothing, recording, conversation };

    Running running = Running::nothing;
    // The running session's "%02d:%02d" timer.
    QString timerText;
    // A recording that can still be stopped (preparing or capturing, not
    // transcribing).
    bool recordingStoppable = false;

    bool active() const noexcept { return running != Running::nothing; }
    bool operator==(const StatusItemState&) const = default;
};

// The item's look and its menu for one state.
struct StatusItemPresentation {
    enum class Action { none, toggleRecording, openSession, openWindow, openSettings, quit };

    struct Entry {
        QString title; // empty for a separator
        Action action = Action::none;
        bool enabled = false;
        QString shortcut; // "Ctrl+Q" or empty

        bool isSeparator() const noexcept { return title.isEmpty(); }
        bool operator==(const Entry&) const = default;
    };

    // Whether the glyph shows the recording dot (and takes the recording
    // colour).
    bool recordingGlyph = false;
    // " 00:42" while active, empty when idle. The tray shows no text beside
    // its icon, so the timer reaches the user through the tooltip and menu.
    QString title;
    // "Vellora · Recording 00:42", "Vellora · Talk 00:42" or "Vellora"; also
    // the accessible name.
    QString tooltip;
    std::vector<Entry> menu;

    static StatusItemPresentation of(const StatusItemState& state);
};

} // namespace vellora
