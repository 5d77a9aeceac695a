#pragma once

#include "VelloraPlatform/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vellora {

// The app-wide commands to the main window: names without data, posted on
// the application's notification centre. The hub is what views hold (as a
// property) to post and observe them; posting runs the observers at once
// and an unobserved post does nothing. In-process only: nothing outside
// the application can post one.
class NotesWindowCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Handed to the views by the window")
public:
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

    explicit NotesWindowCommand(NotificationCenter& center = NotificationCenter::defaultCenter(), QObject* parent = nullptr);

    Q_INVOKABLE void post(const QString& name);
    // Runs `handler` for every post of `name` while `context` lives.
    QMetaObject::Connection observe(const QString& name, const QObject* context, std::function<void()> handler);

Q_SIGNALS:
    // Every post, for QML observers that compare the name.
    void posted(const QString& name);

private:
    NotificationCenter& m_center;
};

} // namespace vellora
