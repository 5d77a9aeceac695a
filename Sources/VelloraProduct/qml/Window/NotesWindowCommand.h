#pragma once

#include <QString>

namespace vellora {

// The app-wide commands to the main window, posted on the default
// notification centre (NotificationCenter) with no object.
struct NotesWindowCommand {
    // Show the full main window, leaving the compact capture window.
    static inline const QString showMainWindow = QStringLiteral("Vellora.showMainWindow");
    // Open the sign-in sheet.
    static inline const QString showSignIn = QStringLiteral("Vellora.showSignIn");
    // Open the plans sheet.
    static inline const QString showPlans = QStringLiteral("Vellora.showPlans");
    // Start a Talk session.
    static inline const QString startTalk = QStringLiteral("Vellora.startTalk");
    // Show the first-run guide again.
    static inline const QString showOnboarding = QStringLiteral("Vellora.showOnboarding");
};

} // namespace vellora
