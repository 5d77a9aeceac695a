#pragma once

#include <QJsonObject>
#include <QString>

namespace vellora {

// The PKCE handshake that both sign-in roads end in: fresh verifier and
// state, the S256 challenge, the two request bodies and the check of the
// callback URL. Nothing here is stored or logged.
class NativeSignInHandshake {
public:
    // Which road delivered the callback: the browser road honours an "error"
    // item and accepts an empty code; the e-mail road does neither.
    enum class Road { browser, emailCode };

    // 32 bytes of the system's secure generator in base64url without
    // padding (43 characters). Throws CloudError "Could not start secure
    // sign-in. Try again." when the generator fails.
    static QString opaque();

    // base64url(SHA-256(verifier)) without padding.
    static QString codeChallenge(const QString& verifier);

    // The bundle identifier followed by ":/auth/callback".
    static QString redirectUri(const QString& bundleIdentifier);

    static QJsonObject startBody(const QString& challenge, const QString& state, const QString& redirectUri);
    static QJsonObject exchangeBody(const QString& requestId, const QString& code, const QString& verifier, const QString& state,
                                    const QString& redirectUri);

    // Checks the callback URL text against the expected scheme (the bundle
    // identifier) and state and returns the code. Throws CloudError with the
    // sentence of the first failing rule.
    static QString callbackCode(const QString& callbackUrl, const QString& scheme, const QString& state, Road road);
};

} // namespace vellora
