/*
 * Decides from the bundle identifier and the information map whether a ProductUpdateConfiguration
 * can exist at all. The constructor runs its checks in sequence, and the first that fails ends it
 * through unavailable(), so a constructed object has passed them all. The feed address and the key
 * are then kept for the updater to read.
 */
#include "VelloraProduct/Models/Updates/ProductUpdateSafety.h"

#include "VelloraPlatform/BuildInformation.h"
#include "VelloraPlatform/Update/UpdateAddress.h"
#include "VelloraProduct/Models/Updates/ProductUpdateError.h"

#include <QMetaType>

namespace vellora {

namespace {

[[noreturn]] void unavailable() { throw ProductUpdateError(ProductUpdateError::Kind::unavailable); }

// Only a stored Boolean true passes: a text, whatever it says, does not.
void requireTrue(const QVariantMap& info, const QString& key) {
    const auto value = info.value(key);
    if (value.typeId() != QMetaType::Bool || !value.toBool()) unavailable();
}

// A missing key gives an invalid QVariant, whose type is not QString, so it fails like a value of
// the wrong type; nothing is converted to text. An empty string passes here and is left to the
// caller's next check.
QString requireString(const QVariantMap& info, const QString& key) {
    const auto value = info.value(key);
    if (value.typeId() != QMetaType::QString) unavailable();
    return value.toString();
}

QUrl validFeedURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!update::isStrictHttpsAddress(url)) unavailable();
    return url;
}

void requireCanonicalKey(const QString& key) {
    const QByteArray text = key.toLatin1();
    // toLatin1 cannot carry characters outside Latin-1, so the round trip differs for a text that
    // holds one.
    if (QString::fromLatin1(text) != key) unavailable();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32) unavailable();
    // 32 bytes encode to 44 characters, the last an '='. The 43 before it carry 258 bits for 256
    // bits of key, so several spellings could decode to the same bytes; re-encoding admits just
    // one.
    if (decoded.decoded.toBase64() != text) unavailable();
}

} // namespace

ProductUpdateConfiguration::ProductUpdateConfiguration(const std::optional<QString>& bundleIdentifier, const QVariantMap& info) {
    if (!bundleIdentifier || *bundleIdentifier != productionBundleIdentifier) unavailable();
    if (requireString(info, build::info::flavor) != QLatin1String("production")) unavailable();
    requireTrue(info, build::info::updaterRequired);
    requireTrue(info, build::info::updateRequireSignedFeed);
    requireTrue(info, build::info::updateVerifyBeforeExtraction);
    const QUrl feed = validFeedURL(requireString(info, build::info::updateFeedURL));
    const QString key = requireString(info, build::info::updatePublicEDKey);
    requireCanonicalKey(key);
    m_feedURL = feed;
    m_publicKey = key;
}

} // namespace vellora
