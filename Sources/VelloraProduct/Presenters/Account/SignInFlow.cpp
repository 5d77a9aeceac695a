/*
 * Runs a sign-in attempt as a small state machine: a sent code request moves it from start to
 * code, and the Google sign-in moves it to browser and back to start on failure. The coroutines
 * hold a QPointer to the flow and check it after waiting, since the sheet may close meanwhile.
 * m_busy blocks the e-mail and verify actions during a request, and m_pending lets stopPending()
 * end one that was given its token. The model-pointer methods near the end start these coroutines
 * for QML without waiting and turn success into signals.
 */
#include "VelloraProduct/Presenters/Account/SignInFlow.h"

#include "VelloraCloudIntegration/EmailCodeError.h"
#include "VelloraPlatform/BuildInfo.h"
#include "VelloraPlatform/UrlOpener.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/Settle.h"

#include <QPointer>

namespace vellora {

namespace {
const QString invalidAddress = QStringLiteral("Enter a valid email address.");
const QString newCodeNote = QStringLiteral("A new code is on its way.");
// Not shown to the user: continueWithGoogle() compares a failure's sentence with it, so the two
// wordings must stay identical.
const QString cancelledInBrowser = QStringLiteral("Sign-in cancelled.");

// Rethrowing is how the type inside an exception_ptr is found. The pointer must not be null.
bool isCancellation(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

SignInFlow::SignInFlow(QObject* parent) : SignInFlow(Initial{}, parent) {}

SignInFlow::SignInFlow(Initial initial, QObject* parent)
    : QObject(parent), m_step(initial.step), m_email(std::move(initial.email)), m_code(std::move(initial.code)),
      m_error(std::move(initial.error)), m_request(std::move(initial.request)) {
    // Tests presence, so a known false also marks the methods as read, and loadMethods() and
    // expectGoogle() then do nothing.
    if (initial.offersGoogle) {
        m_offersGoogle = *initial.offersGoogle;
        m_methodsRead = true;
        m_keepsGooglePlace = false;
    } else {
        m_keepsGooglePlace = initial.expectsGoogle;
    }
}

SignInFlow::~SignInFlow() { stopPending(); }

QString SignInFlow::stepName() const {
    switch (m_step) {
    case Step::start:
        return QStringLiteral("start");
    case Step::code:
        return QStringLiteral("code");
    case Step::browser:
        return QStringLiteral("browser");
    }
    return {};
}

void SignInFlow::setEmail(const QString& email) {
    // Without this check, a text field bound both ways would cause another changed() for each
    // value it echoes back.
    if (email == m_email) return;
    m_email = email;
    publish();
}

void SignInFlow::setCode(const QString& code) {
    if (code == m_code) return;
    m_code = code;
    publish();
}

bool SignInFlow::canContinueWithEmail() const { return !m_busy && EmailCodeSignIn::isPlausibleEmail(m_email); }

// The length is taken after sanitizing, since m_code holds whatever was set. The request is
// required because verify() sends it along with the code.
bool SignInFlow::canVerify() const {
    return !m_busy && EmailCodeSignIn::sanitizedCode(m_code).size() == 6 && m_request.has_value();
}

// Editing the e-mail field after a code was sent does not change the address shown here.
QString SignInFlow::codeAddress() const { return m_request ? m_request->email : m_email; }

QString SignInFlow::developmentCode() const {
    return m_request && m_request->developmentCode ? *m_request->developmentCode : QString();
}

void SignInFlow::expectGoogle(bool expected) {
    // m_methodsRead is set when reading starts, so a hint that arrives during the wait is ignored
    // too.
    if (m_methodsRead || m_keepsGooglePlace == expected) return;
    m_keepsGooglePlace = expected;
    publish();
}

QCoro::Task<> SignInFlow::loadMethods(MethodsReader read) {
    if (m_methodsRead) co_return;
    // Set before the first suspension, so a second call during the wait returns at once. It is not
    // reset on failure, so the reading is not repeated.
    m_methodsRead = true;
    QPointer<SignInFlow> self(this);
    bool offered = false;
    try {
        // Named first: GCC 12 mishandles temporaries inside co_await.
        QCoro::Task<SignInCapabilities> reading = read();
        const SignInCapabilities capabilities = co_await std::move(reading);
        offered = capabilities.offersGoogle();
    } catch (...) {
        offered = false; // a failed reading only hides the Google button
    }
    if (!self) co_return;
    m_offersGoogle = offered;
    // The answer is in: either the button takes the place or the gap closes.
    m_keepsGooglePlace = false;
    publish();
}

QCoro::Task<> SignInFlow::continueWithEmail(NotesModel& model) {
    // Refused for two reasons: an implausible address gets a message, while a plausible one means
    // a request is already running, and only an old error is cleared.
    if (!canContinueWithEmail()) {
        if (!EmailCodeSignIn::isPlausibleEmail(m_email))
            m_error = invalidAddress;
        else
            m_error.reset();
        publish();
        co_return;
    }
    m_busy = true;
    std::stop_source stop;
    // Copies of a stop_source share one stop state, so stopping through m_pending reaches the
    // token passed below.
    m_pending = stop;
    publish();
    QPointer<SignInFlow> self(this);
    QCoro::Task<EmailCodeRequest> requesting = model.requestEmailCode(m_email, stop.get_token());
    // settle() hands a failure back as a value, so the clean-up below runs for both outcomes.
    WorkOutcome<EmailCodeRequest> sent = co_await settle(requesting);
    if (!self) co_return;
    if (sent.value) {
        m_request = std::move(sent.value);
        m_code.clear();
        m_error.reset();
        m_note.reset();
        m_step = Step::code;
    } else if (!isCancellation(sent.error)) {
        m_error = sentence(sent.error);
    }
    m_busy = false;
    m_pending.reset();
    publish();
}

QCoro::Task<> SignInFlow::resend(NotesModel& model) {
    m_busy = true;
    publish();
    // Uses the address of the earlier request, even if the e-mail field has changed since.
    const QString address = m_request ? m_request->email : m_email;
    QPointer<SignInFlow> self(this);
    QCoro::Task<EmailCodeRequest> requesting = model.requestEmailCode(address);
    WorkOutcome<EmailCodeRequest> sent = co_await settle(requesting);
    if (!self) co_return;
    if (sent.value) {
        // The new request replaces the one verify() sends, so digits typed for the old code are
        // dropped. On failure the old request and the typed code both stay.
        m_request = std::move(sent.value);
        m_code.clear();
        m_error.reset();
        m_note = newCodeNote;
    } else {
        m_error = sentence(sent.error);
        m_note.reset();
    }
    m_busy = false;
    publish();
}

QCoro::Task<bool> SignInFlow::verify(NotesModel& model) {
    if (!m_request || !canVerify()) co_return false;
    // Copied because useDifferentEmail() can clear m_request while the check is waiting.
    const EmailCodeRequest request = *m_request;
    m_busy = true;
    std::stop_source stop;
    m_pending = stop;
    publish();
    QPointer<SignInFlow> self(this);
    QCoro::Task<> checking = model.signIn(request, m_code, stop.get_token());
    const std::exception_ptr failure = (co_await settle(checking)).error;
    // The flow is gone, so no member may be touched, but the caller still learns the result.
    if (!self) co_return !failure;
    if (failure && !isCancellation(failure)) {
        m_error = sentence(failure);
        m_note.reset();
    }
    m_busy = false;
    m_pending.reset();
    publish();
    co_return !failure;
}

// Keeps m_email so the address can be corrected. Dropping the request makes canVerify() false and
// codeAddress() fall back to the typed address.
void SignInFlow::useDifferentEmail() {
    m_step = Step::start;
    m_code.clear();
    m_error.reset();
    m_note.reset();
    m_request.reset();
    publish();
}

QCoro::Task<bool> SignInFlow::continueWithGoogle(BrowserSignInCall signIn) {
    if (!m_offersGoogle) co_return false;
    m_step = Step::browser;
    m_error.reset();
    publish();
    QPointer<SignInFlow> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<> signingIn = signIn(BrowserSignIn::Provider::google);
        co_await std::move(signingIn);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success is reported before the self check and leaves the step at browser; signInWithGoogle()
    // then emits signedIn() if the flow still exists.
    if (!failure) co_return true;
    if (!self) co_return false;
    m_step = Step::start;
    const QString said = sentence(failure);
    if (said == cancelledInBrowser)
        m_error.reset();
    else
        m_error = said;
    publish();
    co_return false;
}

void SignInFlow::stopPending() {
    if (!m_pending) return;
    // request_stop() runs stop callbacks on this thread before returning, and these may reach back
    // into the flow. The source is therefore moved out and m_pending cleared first. m_busy stays
    // set until the waiting coroutine resumes.
    std::stop_source pending = *m_pending;
    m_pending.reset();
    pending.request_stop();
}

// Only the two named error types show their own message; anything else gets the general sentence.
// The pointer must not be null.
QString SignInFlow::sentence(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EmailCodeError& error) {
        return error.message();
    } catch (const CloudError& error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("Could not sign in. Try again.");
    }
}

// ---- The sheet's controls -------------------------------------------------

QUrl SignInFlow::policyAddress(const QString& page) {
    // Only these two names are accepted, so the text from QML cannot form another path. An empty
    // URL signals refusal.
    if (page != QLatin1String("terms") && page != QLatin1String("privacy")) return {};
    QUrl site(QString::fromLatin1(build::websiteAddress), QUrl::StrictMode);
    if (!site.isValid() || site.scheme() != QLatin1String("https")) return {};
    QString path = site.path();
    // With the slash added, a site path of "/app" gives "/app/terms" and an empty one gives
    // "/terms".
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    site.setPath(path + page);
    return site;
}

bool SignInFlow::openPolicy(NotesModel* model, const QString& page) const {
    const QUrl address = policyAddress(page);
    if (!model || address.isEmpty() || !model->platform().browser) return false;
    return model->platform().browser->open(address);
}

void SignInFlow::readMethods(NotesModel* model) {
    if (!model) return;
    QPointer<NotesModel> notes(model);
    // The closure moves into loadMethods()'s frame, which keeps its captured pointer alive while
    // the inner coroutine waits. If the model is gone, the throw is caught there and Google counts
    // as not offered.
    loadMethods([notes]() -> QCoro::Task<SignInCapabilities> {
        if (!notes) throw CancelledError();
        QCoro::Task<SignInCapabilities> reading = notes->signInCapabilities();
        SignInCapabilities capabilities = co_await std::move(reading);
        co_return capabilities;
    });
}

void SignInFlow::submitEmail(NotesModel* model) {
    // Dropping the returned task does not stop it; the coroutine runs on and reports through
    // changed().
    if (model) continueWithEmail(*model);
}

void SignInFlow::sendNewCode(NotesModel* model) {
    if (model) resend(*model);
}

void SignInFlow::submitCode(NotesModel* model) {
    if (!model) return;
    [](QPointer<SignInFlow> self, NotesModel& notes) -> QCoro::Task<> {
        QCoro::Task<bool> checking = self->verify(notes);
        const bool done = co_await std::move(checking);
        // A failed check has already left its message, so only success needs a signal, and only
        // while the flow exists.
        if (done && self) Q_EMIT self->signedIn();
    }(this, *model);
}

void SignInFlow::signInWithGoogle(NotesModel* model) {
    if (!model) return;
    QPointer<NotesModel> notes(model);
    [](QPointer<SignInFlow> self, QPointer<NotesModel> notes) -> QCoro::Task<> {
        BrowserSignInCall call = [notes](BrowserSignIn::Provider provider) -> QCoro::Task<> {
            if (!notes) throw CancelledError();
            QCoro::Task<> signingIn = notes->browserSignIn(provider);
            co_await std::move(signingIn);
        };
        // Moving call in keeps its captured model pointer alive for the whole browser wait.
        QCoro::Task<bool> signingIn = self->continueWithGoogle(std::move(call));
        const bool done = co_await std::move(signingIn);
        if (done && self) Q_EMIT self->signedIn();
    }(this, notes);
}

void SignInFlow::cancelBrowser(NotesModel* model) {
    // The browser sign-in has no stop source in m_pending, so it is cancelled through the model.
    // The step changes once continueWithGoogle() resumes with the failure.
    if (model) model->cancelBrowserSignIn();
}

void SignInFlow::useLocalLibrary(NotesModel* model) {
    if (!model) return;
    [](QPointer<SignInFlow> self, QPointer<NotesModel> notes) -> QCoro::Task<> {
        QCoro::Task<> switching = notes->useLocalLibrary();
        co_await std::move(switching);
        // The task carries no result, so the signal follows any switch that ends without an
        // exception.
        if (self) Q_EMIT self->leftForLocalLibrary();
    }(this, model);
}

} // namespace vellora
