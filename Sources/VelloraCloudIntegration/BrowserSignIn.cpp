/*
 * Signs the user in through a browser page and trades the code it returns for an account session.
 * An attempt asks whether the service supports this, sends a start request, checks the page's
 * address, opens the page, waits for its result and sends the exchange. Attempts holds the open
 * browser and the stop source, shared by the BrowserSignIn and its running coroutines, while
 * BrowserSignInCallback brings the page's result back to the waiting one. The session factory may
 * be gone once a stop is requested, so the stop is checked again after each request that precedes
 * its use.
 */
#include "VelloraCloudIntegration/BrowserSignIn.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/NativeSignInHandshake.h"
#include "VelloraCloudIntegration/SignInCapabilities.h"
#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/OneShotLatch.h"
#include "VelloraSupport/UrlParts.h"

#include <QThread>
#include <QCoreApplication>
#include <chrono>
#include <mutex>
#include <variant>

namespace vellora {

namespace {

// Shown both when the service reports no support and when reading its capabilities fails.
const QString unavailable =
    QStringLiteral("Cloud sign-in is currently unavailable. You can use free local notes and try signing in later.");

// The start answer of this road.
struct Started {
    QString requestId;
    QString authorizationUrl;

    static Started fromJson(const QJsonValue& value) {
        const QJsonObject object = record::object(value);
        Started started{record::string(object, QString::fromLatin1("requestId")),
                        record::string(object, QStringLiteral("authorizationUrl"))};
        // Tests only that the text can be split as an address; checkDestination later compares it
        // with the service's own.
        if (started.authorizationUrl.isEmpty() || !UrlParts::split(started.authorizationUrl))
            throw DecodingError::dataCorrupted(QStringLiteral("authorizationUrl is not a URL"));
        return started;
    }
};

// Log lines are written outside the coroutines: GCC 12 cannot keep string
// literal arguments in a coroutine frame.
void logStarted(const DiagnosticLog& log, bool google) {
    log.notice("Browser sign-in started (provider: ", Public(google ? QStringLiteral("google") : QStringLiteral("any")), ")");
}
void logCompleted(const DiagnosticLog& log, std::chrono::steady_clock::time_point started) {
    log.notice("Browser sign-in completed in ", Public(DiagnosticLog::milliseconds(started)), " ms");
}
void logFailed(const DiagnosticLog& log, std::chrono::steady_clock::time_point started, const std::exception& error,
               bool describe) {
    log.error("Browser sign-in failed after ", Public(DiagnosticLog::milliseconds(started)),
              " ms: ", ErrorValue(error, describe));
}

// False as well when no application object exists. The answer is used only in log lines.
bool onMainThread() { return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(); }

// The login page must be the service's own origin at "/native/login".
void checkDestination(const QString& destination, const QUrl& apiBase) {
    const auto page = UrlParts::split(destination);
    const auto base = UrlParts::split(apiBase.toString(QUrl::FullyEncoded));
    const CloudError unexpected(QStringLiteral("The service returned an unexpected sign-in destination."));
    if (!page || !base) throw unexpected;
    // All three must match: for a base on https, a page on http is refused even at the same host,
    // and so is one on another port.
    if (page->scheme != base->scheme || page->host != base->host || page->port != base->port) throw unexpected;
    if (page->path != QStringLiteral("/native/login")) throw unexpected;
    // A fragment is not refused here; hinting may extend it afterwards.
    if (page->user || page->password || page->query) throw unexpected;
}

} // namespace

// Carries the browser session's one result to the waiting attempt; a second
// report is logged and ignored.
class BrowserSignInCallback {
public:
    using Result = std::variant<QString, CloudError>;

    // The first result wins and returns true; later calls change nothing and return false. The
    // result is stored before the latch is opened, so wait finds it in place. The opening is
    // queued, so it needs a running event loop in the latch's thread.
    bool resume(Result result) {
        {
            std::lock_guard lock(m_mutex);
            if (m_result || m_delivered) {
                m_log.error("Browser sign-in reported again after it finished; ignored");
                return false;
            }
            m_result.emplace(std::move(result));
            m_delivered = true;
        }
        // Resume the attempt from the event loop, never from inside the
        // browser session's own call (it may be the session being released).
        QMetaObject::invokeMethod(
            &m_latch, [latch = &m_latch] { latch->open(); }, Qt::QueuedConnection);
        return true;
    }

    // The order of the tests decides: a callback address wins over the cancelled flag, and that
    // over a failure text. Each branch hands over a result, so the waiting attempt does not hang.
    // The failure text goes only to the log; the user gets a general sentence.
    void complete(const BrowserAuthenticationSession::Report& report) {
        const QString mainThread = onMainThread() ? QStringLiteral("true") : QStringLiteral("false");
        if (report.callbackUrl) {
            m_log.notice("Browser session returned its callback (main thread: ", Public(mainThread), ")");
            resume(*report.callbackUrl);
        } else if (report.cancelledLogin) {
            m_log.notice("Browser session cancelled (main thread: ", Public(mainThread), ")");
            resume(CloudError(QStringLiteral("Sign-in cancelled.")));
        } else if (!report.failure.isEmpty()) {
            m_log.error("Browser session ended without a callback: ", Public(report.failure),
                        " (main thread: ", Public(mainThread), ")");
            resume(CloudError(QStringLiteral("Could not complete browser sign-in. Try again.")));
        } else {
            m_log.error("Browser session ended without a callback or error (main thread: ", Public(mainThread), ")");
            resume(CloudError(QStringLiteral("Could not complete browser sign-in. Try again.")));
        }
    }

    QCoro::Task<Result> wait() {
        co_await m_latch.wait();
        // Moves the result out, so it can be fetched only once.
        co_return std::move(*m_result);
    }

private:
    // Guards the result and the flag in resume. wait reads the result without it, relying on the
    // latch to open only after the result is stored.
    std::mutex m_mutex;
    std::optional<Result> m_result;
    bool m_delivered = false;
    OneShotLatch m_latch;
    const DiagnosticLog m_log{DiagnosticCategory::auth};
};

// What the attempts share with their BrowserSignIn: held by both, so that
// an attempt outlives the object that started it.
struct BrowserSignIn::Attempts {
    explicit Attempts(BrowserAuthenticationSessionFactory& sessions) : sessions(sessions) {}
    // Valid while the BrowserSignIn lives; not used once `stop` is requested.
    BrowserAuthenticationSessionFactory& sessions;
    // Set while a page is open and null otherwise; isOpen and the test for a second sign-in both
    // go by it.
    std::unique_ptr<BrowserAuthenticationSession> browser;
    // Requested when the BrowserSignIn goes away.
    std::stop_source stop;
    const DiagnosticLog log{DiagnosticCategory::auth};

    void throwIfStopped() const {
        if (stop.stop_requested()) throw CancelledError();
    }
};

BrowserSignIn::BrowserSignIn(BrowserAuthenticationSessionFactory& sessions, QObject* parent)
    : QObject(parent), m_attempts(std::make_shared<Attempts>(sessions)) {}

BrowserSignIn::~BrowserSignIn() {
    // The stop comes first, so that an attempt resumed later already sees it. Moving the browser
    // into a local empties the shared field and keeps the object alive until cancel has returned.
    m_attempts->stop.request_stop();
    // Releasing the page reports the cancelled login to the waiting attempt.
    if (auto browser = std::move(m_attempts->browser)) browser->cancel();
}

bool BrowserSignIn::isOpen() const noexcept { return m_attempts->browser != nullptr; }

void BrowserSignIn::cancel() {
    // Acts on an open page only; requests in progress are left running.
    if (m_attempts->browser) m_attempts->browser->cancel();
}

// Puts the provider into the fragment, which browsers do not send to the server. No fragment
// becomes "provider=google", and "a=1" becomes "a=1&provider=google". An address that cannot be
// split comes back unchanged.
QString BrowserSignIn::hinting(Provider provider, const QString& url) {
    // The text added below is fixed to Google, so a further provider would need its own.
    switch (provider) {
    case Provider::google:
        break;
    }
    auto parts = UrlParts::split(url);
    if (!parts) return url;
    const QString item = QStringLiteral("provider=google");
    const QString existing = parts->fragment.value_or(QString());
    parts->fragment = existing.isEmpty() ? item : existing + QLatin1Char('&') + item;
    return parts->toString();
}

QCoro::Task<AccountSession> BrowserSignIn::signIn(ProductService service, std::optional<Provider> provider) {
    // The coroutine gets its own shared pointer to the state, which stays valid if this object is
    // destroyed while the attempt is suspended.
    return attempt(m_attempts, std::move(service), provider);
}

QCoro::Task<AccountSession> BrowserSignIn::attempt(std::shared_ptr<Attempts> attempts, ProductService service,
                                                   std::optional<Provider> provider) {
    const auto started = std::chrono::steady_clock::now();
    logStarted(attempts->log, provider.has_value());
    try {
        AccountSession session = co_await performSignIn(attempts, std::move(service), provider);
        logCompleted(attempts->log, started);
        co_return session;
    } catch (const CloudError& error) {
        // CloudError is also a std::exception, so its handler must come first; it alone is logged
        // with describe set.
        logFailed(attempts->log, started, error, true);
        throw;
    } catch (const std::exception& error) {
        logFailed(attempts->log, started, error, false);
        throw;
    }
}

QCoro::Task<AccountSession> BrowserSignIn::performSignIn(std::shared_ptr<Attempts> attempts, ProductService service,
                                                         std::optional<Provider> provider) {
    attempts->throwIfStopped();
    // The browser is set only after two requests, so two overlapping attempts can both pass this
    // test; the replacement further down deals with that.
    if (attempts->browser) throw CloudError(QString::fromLatin1("Sign-in is already open."));

    bool supported = false;
    try {
        const SignInCapabilities capabilities = co_await SignInCapabilities::read(service);
        supported = capabilities.supportsNativeSignIn;
    } catch (const CancelledError&) {
        // Passed on by itself, since the general handler below would turn a cancellation into
        // "unavailable".
        throw;
    } catch (const std::exception&) {
        supported = false; // the request's own failure is not shown
    }
    attempts->throwIfStopped();
    if (!supported) throw CloudError(unavailable);

    // The verifier stays in this frame until the exchange; the start request carries only the
    // challenge derived from it. The state goes out with both requests and is also given to
    // callbackCode along with the returned address.
    const QString verifier = NativeSignInHandshake::opaque();
    const QString state = NativeSignInHandshake::opaque();
    const QString redirectUri = service.configuration().callbackURI();
    const QString challenge = NativeSignInHandshake::codeChallenge(verifier);

    RequestOptions start;
    start.body = notes::JSONValue::fromQJsonValue(NativeSignInHandshake::startBody(challenge, state, redirectUri)).object();
    start.stop = attempts->stop.get_token();
    const Started answer =
        co_await service.request<Started>(QString::fromLatin1("POST"), QString::fromLatin1("auth/native/start"), start);
    // The BrowserSignIn may have been destroyed during the request; this must come before
    // attempts->sessions is used below.
    attempts->throwIfStopped();

    // Checks the address as the service sent it, before a hint is added and before a browser is
    // made.
    checkDestination(answer.authorizationUrl, service.configuration().apiBase());
    const QString page = provider ? hinting(*provider, answer.authorizationUrl) : answer.authorizationUrl;

    // Shared with the report handler, so a report that arrives after this attempt has ended still
    // finds a live object.
    auto callback = std::make_shared<BrowserSignInCallback>();
    // An attempt that started while an earlier one was still sending its
    // requests replaces that one's browser; the earlier attempt then ends as
    // cancelled instead of waiting for a page nobody shows any more.
    if (attempts->browser) attempts->browser->cancel();
    auto& browser = attempts->browser;
    browser =
        attempts->sessions.make(QUrl(page, QUrl::StrictMode), service.configuration().bundleID(),
                                [callback](const BrowserAuthenticationSession::Report& report) { callback->complete(report); });
    // Kept only to compare identity after the wait and never dereferenced, as the browser may have
    // been released by then.
    BrowserAuthenticationSession* const opened = browser.get();
    if (!browser->start()) {
        browser.reset();
        // Supplies the result itself, so the wait below ends even if the session sends no report.
        // If one came first, resume ignores this error.
        callback->resume(CloudError(QString::fromLatin1("Could not open the sign-in browser.")));
    }
    BrowserSignInCallback::Result result = co_await callback->wait();
    if (attempts->browser.get() == opened) attempts->browser.reset(); // a later attempt's browser stays open
    if (auto* error = std::get_if<CloudError>(&result)) throw *error;

    // The error case has been thrown above, so the variant holds the callback address here and
    // std::get cannot fail.
    const QString code = NativeSignInHandshake::callbackCode(std::get<QString>(result), service.configuration().bundleID(), state,
                                                             NativeSignInHandshake::Road::browser);
    RequestOptions exchange;
    // The request id from the start answer, together with the same state and redirect address,
    // links this request to the first one. The verifier itself is sent only now.
    exchange.body = notes::JSONValue::fromQJsonValue(
                        NativeSignInHandshake::exchangeBody(answer.requestId, code, verifier, state, redirectUri))
                        .object();
    // The same stop source as for the start request, so destroying the BrowserSignIn requests a
    // stop here too.
    exchange.stop = attempts->stop.get_token();
    co_return co_await service.request<AccountSession>(QString::fromLatin1("POST"), QString::fromLatin1("auth/native/exchange"),
                                                       exchange);
}

} // namespace vellora
