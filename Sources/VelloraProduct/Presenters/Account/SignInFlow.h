#pragma once

#include "VelloraCloudIntegration/BrowserSignIn.h"
#include "VelloraCloudIntegration/EmailCodeSignIn.h"
#include "VelloraCloudIntegration/SignInCapabilities.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>

Q_MOC_INCLUDE("VelloraProduct/Models/Notes/NotesModel.h")

namespace vellora {

class NotesModel;

// One sign-in attempt of the sign-in sheet: which methods the service
// offers, the e-mailed code (asked for, sent again, checked) and the browser
// sign-in with Google; what is shown, what is allowed and the one sentence
// a failure leaves. The account work is the notes model's. Main thread.
class SignInFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "start", "code" or "browser" (QML reads enumerators only when they
    // begin with a capital).
    Q_PROPERTY(QString step READ stepName NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    // "" while there is none.
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString note READ noteText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool offersGoogle READ offersGoogle NOTIFY changed)
    Q_PROPERTY(bool keepsGooglePlace READ keepsGooglePlace NOTIFY changed)
    Q_PROPERTY(bool canContinueWithEmail READ canContinueWithEmail NOTIFY changed)
    Q_PROPERTY(bool canVerify READ canVerify NOTIFY changed)
    // The address the code went to: the request's, else the typed one.
    Q_PROPERTY(QString codeAddress READ codeAddress NOTIFY changed)
    // "" unless a development service sent one.
    Q_PROPERTY(QString developmentCode READ developmentCode NOTIFY changed)

public:
    enum class Step { start, code, browser };
    Q_ENUM(Step)

    struct Initial {
        Step step = Step::start;
        QString email = {};
        QString code = {};
        std::optional<QString> error = std::nullopt;
        std::optional<EmailCodeRequest> request = std::nullopt;
        // Known: the methods are never read. Unknown: read once, and the
        // Google place is kept meanwhile when `expectsGoogle`.
        std::optional<bool> offersGoogle = std::nullopt;
        bool expectsGoogle = false;
    };

    using MethodsReader = std::function<QCoro::Task<SignInCapabilities>()>;
    using BrowserSignInCall = std::function<QCoro::Task<>(BrowserSignIn::Provider)>;

    explicit SignInFlow(QObject* parent = nullptr);
    explicit SignInFlow(Initial initial, QObject* parent = nullptr);
    // A flow that goes away stops the code request or check it waits for,
    // so a closed sheet signs nobody in.
    ~SignInFlow() override;

    Step step() const noexcept { return m_step; }
    QString stepName() const;
    const QString& email() const noexcept { return m_email; }
    void setEmail(const QString& email);
    const QString& code() const noexcept { return m_code; }
    void setCode(const QString& code);
    const std::optional<QString>& error() const noexcept { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<QString>& note() const noexcept { return m_note; }
    QString noteText() const { return m_note.value_or(QString()); }
    bool busy() const noexcept { return m_busy; }
    const std::optional<EmailCodeRequest>& request() const noexcept { return m_request; }
    bool offersGoogle() const noexcept { return m_offersGoogle; }
    bool keepsGooglePlace() const noexcept { return m_keepsGooglePlace; }
    bool methodsRead() const noexcept { return m_methodsRead; }
    bool canContinueWithEmail() const;
    bool canVerify() const;
    QString codeAddress() const;
    QString developmentCode() const;
    bool hasStopPending() const noexcept { return m_pending.has_value(); }

    // The sheet makes its own flow before knowing the hint; it applies it
    // while the methods are unread.
    Q_INVOKABLE void expectGoogle(bool expected);

    QCoro::Task<> loadMethods(MethodsReader read);
    QCoro::Task<> continueWithEmail(NotesModel& model);
    QCoro::Task<> resend(NotesModel& model);
    QCoro::Task<bool> verify(NotesModel& model);
    Q_INVOKABLE void useDifferentEmail();
    QCoro::Task<bool> continueWithGoogle(BrowserSignInCall signIn);
    // Stops a waiting code request or code check, without a message.
    Q_INVOKABLE void stopPending();

    // The sheet's controls: each starts its task and reports its end.
    Q_INVOKABLE void readMethods(vellora::NotesModel* model);
    Q_INVOKABLE void submitEmail(vellora::NotesModel* model);
    Q_INVOKABLE void sendNewCode(vellora::NotesModel* model);
    Q_INVOKABLE void submitCode(vellora::NotesModel* model);
    Q_INVOKABLE void signInWithGoogle(vellora::NotesModel* model);
    // The browser step's Cancel: the waiting browser sign-in ends as cancelled.
    Q_INVOKABLE void cancelBrowser(vellora::NotesModel* model);
    // "Use Notes on this computer": switches (or is refused), then
    // leftForLocalLibrary().
    Q_INVOKABLE void useLocalLibrary(vellora::NotesModel* model);

    // Opens the product website's "terms" or "privacy" page in the browser.
    Q_INVOKABLE bool openPolicy(vellora::NotesModel* model, const QString& page) const;
    static QUrl policyAddress(const QString& page);

    // The code field keeps these of what is typed or pasted.
    Q_INVOKABLE QString sanitizedCode(const QString& text) const { return EmailCodeSignIn::sanitizedCode(text); }

    // The sentence a failure shows.
    static QString sentence(std::exception_ptr failure);

Q_SIGNALS:
    void changed();
    // A code check or a browser sign-in succeeded: the sheet closes.
    void signedIn();
    void leftForLocalLibrary();

private:
    void publish() { Q_EMIT changed(); }

    Step m_step = Step::start;
    QString m_email;
    QString m_code;
    std::optional<QString> m_error;
    std::optional<QString> m_note;
    bool m_busy = false;
    std::optional<EmailCodeRequest> m_request;
    bool m_offersGoogle = false;
    bool m_keepsGooglePlace = false;
    bool m_methodsRead = false;
    std::optional<std::stop_source> m_pending;
};

} // namespace vellora
