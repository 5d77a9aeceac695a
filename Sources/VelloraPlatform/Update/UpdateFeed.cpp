/*
 * Turns the feed's bytes into a list of checked items and picks the one to offer. readSignedFeed
 * unwraps the outer object, verifies the payload's signature and only then parses the payload,
 * building each entry with itemOf. The helpers report a wrong field by throwing through badFeed,
 * so a caller gets the complete list or none of it. chooseOffer is a separate step without errors:
 * having nothing to offer is an empty optional.
 */
#include "VelloraPlatform/Update/UpdateFeed.h"

#include "VelloraPlatform/Update/UpdateAddress.h"
#include "VelloraPlatform/Update/UpdateError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <sodium.h>

namespace vellora::update {

namespace {

[[noreturn]] void badFeed() {
    throw UpdaterError(UpdaterError::feedFailed, QStringLiteral("The update information could not be verified."));
}

// Without the abort flag Qt would skip characters outside the alphabet and still decode. A
// character outside Latin-1 turns into "?" first, which is not in the alphabet either and fails
// too.
QByteArray strictBase64(const QJsonValue& value) {
    if (!value.isString()) badFeed();
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) badFeed();
    return decoded.decoded;
}

// A missing key gives an undefined value, which is no string, so absence and a wrong type end the
// same way.
QString text(const QJsonObject& object, const char* key) {
    const auto value = object.value(QLatin1String(key));
    if (!value.isString()) badFeed();
    return value.toString();
}

// A whole number written as such: 35, not "35" nor 35.5.
qint64 integer(const QJsonObject& object, const char* key) {
    const auto value = object.value(QLatin1String(key));
    if (!value.isDouble() || value.toDouble() != double(value.toInteger())) badFeed();
    return value.toInteger();
}

// One malformed item rejects the whole feed, including items for other architectures.
UpdateItem itemOf(const QJsonValue& value) {
    if (!value.isObject()) badFeed();
    const auto object = value.toObject();
    UpdateItem item;
    item.bundleID = text(object, "bundle_id");
    item.version = text(object, "version");
    item.build = integer(object, "build");
    item.architecture = text(object, "architecture");
    item.notes = text(object, "notes");
    item.archiveURL = QUrl(text(object, "url"), QUrl::StrictMode);
    item.length = integer(object, "length");
    item.sha256 = text(object, "sha256");
    item.signature = strictBase64(object.value(QLatin1String("signature")));
    // \z matches only at the very end, whereas $ would also let a trailing newline through.
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    if (!isStrictHttpsAddress(item.archiveURL) || item.length < 1 || !hex.match(item.sha256).hasMatch()
        || item.signature.size() != crypto_sign_BYTES || item.version.isEmpty())
        badFeed();
    return item;
}

} // namespace

QList<UpdateItem> readSignedFeed(const QByteArray& feed, const QByteArray& publicKey) {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure. The key's size is checked because the verify call takes a bare pointer without
    // a length.
    if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES) badFeed();
    QJsonParseError error;
    const auto outer = QJsonDocument::fromJson(feed, &error);
    if (error.error != QJsonParseError::NoError || !outer.isObject()) badFeed();
    const QByteArray payload = strictBase64(outer.object().value(QLatin1String("payload")));
    const QByteArray signature = strictBase64(outer.object().value(QLatin1String("signature")));
    // Nothing of the payload is read before its signature holds.
    if (signature.size() != crypto_sign_BYTES
        || crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(payload.constData()), payload.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData()))
               != 0)
        badFeed();
    const auto inner = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !inner.isObject()) badFeed();
    const auto items = inner.object().value(QLatin1String("items"));
    if (!items.isArray()) badFeed();
    QList<UpdateItem> result;
    for (const auto& value : items.toArray()) result.append(itemOf(value));
    return result;
}

// With build 35 running and items 34, 36 and 38 for this program, 34 is passed over, 36 becomes
// best and 38 replaces it. Of two items with the same build the earlier stays. The order of the
// feed does not matter otherwise.
std::optional<UpdateItem> chooseOffer(const QList<UpdateItem>& items, const QString& bundleID, const QString& architecture,
                                      qint64 runningBuild) {
    std::optional<UpdateItem> best;
    for (const auto& item : items) {
        if (item.bundleID != bundleID || item.architecture != architecture || item.build <= runningBuild) continue;
        if (!best || item.build > best->build) best = item;
    }
    return best;
}

// Settled at compile time, so it names what the program was built for, not the machine it runs on.
// It has to equal the feed's spelling exactly, as chooseOffer compares plain strings.
QString currentArchitecture() {
#if defined(__x86_64__)
    return QStringLiteral("x86_64");
#elif defined(__aarch64__)
    return QStringLiteral("aarch64");
#else
    return QStringLiteral("unknown");
#endif
}

} // namespace vellora::update
