#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/EmailCodeError.h"
#include "VelloraCloudIntegration/EmailCodeSignInText.h"
#include "VelloraCloudIntegration/ProductService.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <stop_token>
#include <optional>

namespace vellora {

// A mailed sign-in code waiting for verification.
struct EmailCodeRequest {
    QString email;
    QString requestId;
    std::optional<QString> developmentCode; // development flavour only

    bool operator==(const EmailCodeRequest&) const = default;
};

// Sign-in with a code mailed to the user. The service's temporary browser
// token approves a native handshake of the application's own and is then
// revoked, whether the handshake worked or not. Failures the user can meet
// are EmailCodeError; a stop passes as CancelledError.
class EmailCodeSignIn {
public:
    static bool isPlausibleEmail(const QString& text) { return EmailCodeText::isPlausibleEmail(text); }
    static QString sanitizedCode(const QString& text) { return EmailCodeText::sanitizedCode(text); }

    // A stop aborts the request and throws CancelledError.
    static QCoro::Task<EmailCodeRequest> requestCode(ProductService service, QString email, std::stop_token stop = {});
    // A stop aborts the code check (not the revocation of a token it
    // obtained) and throws CancelledError.
    static QCoro::Task<AccountSession> verify(ProductService service, EmailCodeRequest request, QString code,
                                              std::stop_token stop = {});

private:
    static QCoro::Task<AccountSession> connect(ProductService service, QString browserToken);
    static QCoro::Task<> revoke(ProductService service, QString browserToken);
};

} // namespace vellora
