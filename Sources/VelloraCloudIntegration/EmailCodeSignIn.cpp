/*
 * Signs a user in with a code sent by e-mail and turns the result into an app session.
 * requestCode() yields the request that verify() must be given back together with the typed code.
 * verify() trades the code for a temporary browser token, connect() uses that token to approve a
 * PKCE handshake it started itself, and revoke() then ends the token whether or not the handshake
 * succeeded. Service failures are logged and replaced by the sentences of EmailCodeText, while
 * other exceptions pass through.
 */
#include "VelloraCloudIntegration/EmailCodeSignIn.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/NativeSignInHandshake.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/Settle.h"
#include "VelloraSupport/UrlParts.h"

namespace vellora {
namespace {

const DiagnosticLog& authLog() {
    // Built on first use, so it does not depend on the order in which static objects of other
    // files are initialised.
    static const DiagnosticLog log{DiagnosticCategory::auth};
    return log;
}

// Log lines are written outside the coroutines: GCC 12 cannot keep string
// literal arguments in a coroutine frame.
void logRequestFailed(qint64 status) { authLog().error("Email code request failed: status=", Public(status)); }
void logRequested() { authLog().notice("Email code requested"); }
void logVerificationFailed(qint64 status) { authLog().error("Email code verification failed: status=", Public(status)); }
void logCompleted() { authLog().notice("Email code sign-in completed"); }
void logConnectFailed(const std::exception& error, bool describe) {
    authLog().error("Email code sign-in could not connect the app: ", ErrorValue(error, describe));
}
void logRevokeFailed() { authLog().error("The temporary browser session could not be revoked; it expires on its own"); }

// The request identifier is required, since verify() has to send it back; the address and the
// development code may be missing.
struct Sent {
    std::optional<QString> email;
    QString requestId;
    std::optional<QString> devCode;
    static Sent fromJson(const QJsonValue& value) {
        const QJsonObject object = record::object(value);
        return Sent{record::optionalString(object, QString::fromLatin1("email")),
                    record::string(object, QString::fromLatin1("requestId")),
                    record::optionalString(object, QStringLiteral("devCode"))};
    }
};

struct Verified {
    QString token;
    static Verified fromJson(const QJsonValue& value) {
        return Verified{record::string(record::object(value), QStringLiteral("token"))};
    }
};

struct Started {
    QString requestId;
    static Started fromJson(const QJsonValue& value) {
        return Started{record::string(record::object(value), QString::fromLatin1("requestId"))};
    }
};

struct Approved {
    QString callbackUrl;
    static Approved fromJson(const QJsonValue& value) {
        Approved approved{record::string(record::object(value), QStringLiteral("callbackUrl"))};
        // Refusing an unusable address here makes it a decoding failure of the approve answer,
        // before the handshake tries to take a code from it.
        if (approved.callbackUrl.isEmpty() || !UrlParts::split(approved.callbackUrl))
            throw DecodingError::dataCorrupted(QStringLiteral("callbackUrl is not a URL"));
        return approved;
    }
};

RequestOptions unauthenticated(notes::JSONValue::Object body) {
    RequestOptions options;
    options.body = std::move(body);
    return options;
}

// Puts the temporary browser token on this one request as its bearer. Approval and logout use it;
// the login, verify, start and exchange requests are built as unauthenticated.
RequestOptions withBrowserToken(notes::JSONValue::Object body, const QString& browserToken) {
    RequestOptions options;
    options.body = std::move(body);
    options.authenticated = true;
    options.bearer = browserToken;
    return options;
}

// The dereference relies on a QJsonObject converting to an object value; a caller with another
// JSON kind could not use this.
notes::JSONValue::Object objectOf(const QJsonObject& object) { return *notes::JSONValue::fromQJsonValue(object).object(); }

RequestOptions loginOptions(const QString& address) {
    return unauthenticated({{QStringLiteral("email"), notes::JSONValue(address)}});
}

RequestOptions verifyOptions(const EmailCodeRequest& request, const QString& digits) {
    return unauthenticated({{QStringLiteral("email"), notes::JSONValue(request.email)},
                            {QStringLiteral("code"), notes::JSONValue(digits)},
                            {QStringLiteral("requestId"), notes::JSONValue(request.requestId)}});
}

RequestOptions approvalOptions(const QString& requestId, const QString& browserToken) {
    return withBrowserToken(
        {{QStringLiteral("requestId"), notes::JSONValue(requestId)}, {QStringLiteral("approve"), notes::JSONValue(true)}},
        browserToken);
}

} // namespace

QCoro::Task<EmailCodeRequest> EmailCodeSignIn::requestCode(ProductService service, QString email, std::stop_token stop) {
    const QString address = email.trimmed();
    // Tested on the trimmed text and before any request, so surrounding spaces do no harm and an
    // implausible address never reaches the service.
    if (!EmailCodeText::isPlausibleEmail(address))
        throw EmailCodeError(EmailCodeError::Kind::invalidEmail, EmailCodeText::invalidAddress);
    Sent sent;
    RequestOptions options = loginOptions(address);
    options.stop = stop;
    try {
        sent = co_await service.request<Sent>(QString::fromLatin1("POST"), QString::fromLatin1("auth/login"), options);
    } catch (const CloudError& error) {
        logRequestFailed(error.status());
        throw EmailCodeText::codeRequestFailure(error);
    }
    logRequested();
    // The address returned by the service wins over the typed one, because verify() sends this
    // value back with the code.
    EmailCodeRequest request{sent.email.value_or(address), sent.requestId, std::nullopt};
    // The code from the answer is passed on in a development configuration only; elsewhere it is
    // dropped even if the service sent one.
    if (service.configuration().isDevelopment()) request.developmentCode = sent.devCode;
    co_return request;
}

QCoro::Task<AccountSession> EmailCodeSignIn::verify(ProductService service, EmailCodeRequest request, QString code,
                                                    std::stop_token stop) {
    const QString digits = EmailCodeText::sanitizedCode(code);
    // Counted after sanitizing, so five remaining characters fail here as a mismatch without a
    // request to the service.
    if (digits.size() < 6) throw EmailCodeError(EmailCodeError::Kind::mismatch, EmailCodeText::shortCode);
    Verified verified;
    RequestOptions options = verifyOptions(request, digits);
    options.stop = stop;
    try {
        verified = co_await service.request<Verified>(QString::fromLatin1("POST"), QString::fromLatin1("auth/verify"), options);
    } catch (const CloudError& error) {
        logVerificationFailed(error.status());
        throw EmailCodeText::codeCheckFailure(error);
    }

    // settle() keeps the outcome as a value or an exception, so the token can be revoked on both
    // paths; C++ does not allow co_await inside a catch handler. Neither connect() nor revoke() is
    // given the caller's stop, so both run on once the code has been accepted.
    QCoro::Task<AccountSession> connecting = connect(service, verified.token);
    WorkOutcome<AccountSession> session = co_await settle(connecting);
    // Comes after the handshake because approval needs the token, and before the outcome is looked
    // at so that no exit skips it. revoke() swallows its own failures and cannot hide the result.
    co_await revoke(service, verified.token);
    if (session.value) {
        logCompleted();
        co_return std::move(*session.value);
    }
    try {
        // Rethrown only to sort it by type: a CloudError becomes a handshake sentence, and
        // anything else reaches the caller unchanged.
        std::rethrow_exception(session.error);
    } catch (const CloudError& error) {
        logConnectFailed(error, true);
        throw EmailCodeText::handshakeFailure(error);
    } catch (const std::exception& error) {
        logConnectFailed(error, false);
        throw;
    }
}

QCoro::Task<AccountSession> EmailCodeSignIn::connect(ProductService service, QString browserToken) {
    // The verifier and the state are new for each attempt. The start request carries only the
    // challenge made from the verifier; the verifier itself is first sent in the exchange, which
    // is how PKCE ties the two requests to the same client.
    const QString verifier = NativeSignInHandshake::opaque();
    const QString state = NativeSignInHandshake::opaque();
    const QString challenge = NativeSignInHandshake::codeChallenge(verifier);
    const QString redirectUri = service.configuration().callbackURI();

    const RequestOptions startOptions =
        unauthenticated(objectOf(NativeSignInHandshake::startBody(challenge, state, redirectUri)));
    const Started started =
        co_await service.request<Started>(QString::fromLatin1("POST"), QString::fromLatin1("auth/native/start"), startOptions);
    // Approves the request just started, in the name of the user to whom the browser token
    // belongs.
    const RequestOptions approveOptions = approvalOptions(started.requestId, browserToken);
    const Approved approved = co_await service.request<Approved>(QString::fromLatin1("POST"),
                                                                 QString::fromLatin1("auth/native/approve"), approveOptions);
    // No browser is opened: the callback address arrives in the approve answer, and its code is
    // taken out here with this attempt's state and bundle identifier at hand.
    const QString callbackCode = NativeSignInHandshake::callbackCode(approved.callbackUrl, service.configuration().bundleID(),
                                                                     state, NativeSignInHandshake::Road::emailCode);
    // Repeats the request identifier, state and redirect address of the start request; these must
    // stay the same values throughout one handshake.
    const RequestOptions exchangeOptions = unauthenticated(
        objectOf(NativeSignInHandshake::exchangeBody(started.requestId, callbackCode, verifier, state, redirectUri)));
    co_return co_await service.request<AccountSession>(QString::fromLatin1("POST"), QString::fromLatin1("auth/native/exchange"),
                                                       exchangeOptions);
}

QCoro::Task<> EmailCodeSignIn::revoke(ProductService service, QString browserToken) {
    // Not tied to the caller's stop: the browser token is revoked even when
    // the sign-in was cancelled.
    try {
        const RequestOptions options = withBrowserToken(notes::JSONValue::Object(), browserToken);
        // The answer is read as plain JSON because its content is not used.
        co_await service.request<notes::JSONValue>(QString::fromLatin1("POST"), QString::fromLatin1("auth/logout"), options);
    } catch (...) {
        // Swallowing every exception keeps a failed logout from turning a finished sign-in into an
        // error or replacing the handshake's own failure.
        logRevokeFailed();
    }
}

} // namespace vellora
