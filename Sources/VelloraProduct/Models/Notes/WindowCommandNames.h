#pragma once

#include <QString>

namespace vellora {

// The names of the app-wide commands to the main window, posted on the
// application's notification centre. Here, below the window, so that a model
// posts one without knowing the window; NotesWindowCommand is the views' hub
// for them.
struct WindowCommandNames {
    // Show the full main window, leaving the compact capture window.
    static inline const QString showMainWindow = QStringLiteral("Vellora.showMainWindow");
    // Show the compact capture window of the capturing session.
    static inline const QString showCapture = QStringLiteral("Vellora.showCapture");
    // Open the sign-in sheet.
    static inline const QString showSignIn = QStringLiteral("Vellora.showSignIn");
    // Open the plans sheet.
    static inline const QString showPlans = QStringLiteral("Vellora.showPlans");
    // Open the credit top-up sheet.
    static inline const QString showAddCredits = QStringLiteral("Vellora.showAddCredits");
    // Start a Talk session (a billed conversation).
    static inline const QString startTalk = QStringLiteral("Vellora.startTalk");
    // Show the speech-model pane of the settings.
    static inline const QString showSpeechModelSettings = QStringLiteral("Vellora.showSpeechModelSettings");
    // Show the first-run guide again.
    static inline const QString showOnboarding = QStringLiteral("Vellora.showOnboarding");
    // Give the keyboard to the body of the note New Note has just opened.
    static inline const QString editNewNote = QStringLiteral("Vellora.editNewNote");
};

} // namespace vellora
