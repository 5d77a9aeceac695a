/*
 * Supplies the pieces of a sign-in handshake that uses an S256 code challenge. The start request
 * carries only the hash of a verifier, and the exchange request later reveals the verifier itself,
 * so the service can match the two. The same state and redirect URI belong in both bodies. Between
 * them, callbackCode checks the returned URL against the expected scheme and state before handing
 * out the code.
 */
#include "VelloraCloudIntegration/NativeSignInHandshake.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraSupport/UrlParts.h"

#include <QCryptographicHash>
#include <sys/random.h>

#include <cerrno>

namespace vellora {
namespace {

const QString invalidCallback = QStringLiteral("Invalid sign-in callback. Start again.");
const QString stateMismatch = QStringLiteral("Sign-in state did not match. Start again.");
const QString cancelled = QStringLiteral("Sign-in cancelled.");
const QString codeMissing = QStringLiteral("Sign-in code was missing. Start again.");

// Uses the URL-safe alphabet without "=" padding, so 32 bytes become 43 characters.
QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// getrandom may deliver fewer bytes than asked, so the loop goes on from where it stopped. An
// interrupted call is retried; any other error gives up, and the buffer must then not be used.
bool fillRandom(char* buffer, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::getrandom(buffer + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

} // namespace

// Throws when the system gives no random bytes, so sign-in never goes ahead with a predictable
// value.
QString NativeSignInHandshake::opaque() {
    QByteArray bytes(32, Qt::Uninitialized);
    if (!fillRandom(bytes.data(), static_cast<size_t>(bytes.size())))
        throw CloudError(QStringLiteral("Could not start secure sign-in. Try again."));
    return base64Url(bytes);
}

// Hashes the verifier's text as UTF-8, not the bytes that its base64 form stands for.
QString NativeSignInHandshake::codeChallenge(const QString& verifier) {
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QString NativeSignInHandshake::redirectUri(const QString& bundleIdentifier) {
    return bundleIdentifier + QStringLiteral(":/auth/callback");
}

QJsonObject NativeSignInHandshake::startBody(const QString& challenge, const QString& state, const QString& redirectUri) {
    return QJsonObject{{QStringLiteral("codeChallenge"), challenge},
                       {QStringLiteral("codeChallengeMethod"), QStringLiteral("S256")},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("redirectUri"), redirectUri}};
}

QJsonObject NativeSignInHandshake::exchangeBody(const QString& requestId, const QString& code, const QString& verifier,
                                                const QString& state, const QString& redirectUri) {
    return QJsonObject{{QStringLiteral("requestId"), requestId},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("codeVerifier"), verifier},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("redirectUri"), redirectUri}};
}

// Checks the URL's shape first, then the state, and only then looks at what the callback says.
// That order keeps a callback with a foreign state from being taken for a cancellation or yielding
// a code.
QString NativeSignInHandshake::callbackCode(const QString& callbackUrl, const QString& scheme, const QString& state, Road road) {
    const auto parts = UrlParts::split(callbackUrl);
    if (!parts) throw CloudError(invalidCallback);
    if (!parts->scheme || *parts->scheme != scheme) throw CloudError(invalidCallback);
    // An absent and an empty host both pass, since the redirect URI has a path but no host.
    if (parts->host && !parts->host->isEmpty()) throw CloudError(invalidCallback);
    if (parts->path != QStringLiteral("/auth/callback")) throw CloudError(invalidCallback);
    if (parts->fragment || parts->user || parts->password) throw CloudError(invalidCallback);
    if (parts->port) throw CloudError(invalidCallback);

    const auto items = parts->queryItems();
    // Points into items, which therefore has to stay alive and unchanged until the state is
    // compared.
    const UrlParts::QueryItem* stateItem = nullptr;
    int stateItems = 0;
    for (const auto& item : items) {
        if (item.name == QStringLiteral("state")) {
            ++stateItems;
            stateItem = &item;
        }
    }
    // Two state items are refused even when both hold the right value, so there is no question
    // which one counts.
    if (stateItems != 1) throw CloudError(stateMismatch);
    if (!stateItem->value || *stateItem->value != state) throw CloudError(stateMismatch);
    // Only the browser road reads an error item as a cancellation; on the e-mail road it ends as a
    // missing code.
    if (road == Road::browser) {
        for (const auto& item : items)
            if (item.name == QStringLiteral("error")) throw CloudError(cancelled);
    }
    // Exactly state and one other item may be present: "code=a&state=b&x=1" is refused although it
    // has a code.
    if (items.size() != 2) throw CloudError(codeMissing);
    for (const auto& item : items) {
        if (item.name != QStringLiteral("code")) continue;
        if (!item.value) throw CloudError(codeMissing);
        // A code without any value is refused on both roads, an empty one only on the e-mail road.
        if (road == Road::emailCode && item.value->isEmpty()) throw CloudError(codeMissing);
        return *item.value;
    }
    // Reached when the item beside state has a name other than code.
    throw CloudError(codeMissing);
}

} // namespace vellora
