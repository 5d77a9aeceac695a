/*
 * Decides whether a service address, bundle identifier and pair of account identifiers may be used
 * for cloud voice, and derives a stable storage name from them. The public constructor stores the
 * four texts and then checks them, while fromJson only stores them, so a value read from disk must
 * pass validate() before use. Both routes end in the same checks, which signal failure by throwing
 * and never alter a text. Equality and the storage key work on the exact stored texts, so a
 * different spelling counts as a different identity.
 */
#include "VelloraCloudIntegration/CloudVoiceIdentity.h"

#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Sha256.h"
#include "VelloraSupport/UrlParts.h"

namespace vellora {
namespace {

CloudVoiceError invalidService() { return CloudVoiceError(QStringLiteral("Invalid cloud voice service.")); }

bool isLowerHex(QChar c) noexcept {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
}

// Steps 1 to 7 of the identity's checks, on the base as written.
void checkBase(const QString& apiBase, const QString& bundleID) {
    const auto parts = UrlParts::split(apiBase);
    if (!parts) throw invalidService();
    // A base may carry no user information, query or fragment, not even an empty one if the split
    // reports it as present.
    if (parts->userInfo || parts->query || parts->fragment) throw invalidService();
    if (!parts->path.endsWith(QLatin1Char('/'))) throw invalidService();
    // Refuses two dots anywhere in the path, so a name such as "a..b" fails as well as a real
    // parent step.
    if (parts->path.contains(QStringLiteral(".."))) throw invalidService();
    const bool https = parts->scheme == QStringLiteral("https");
    if (!https) {
        static const QStringList loopbackHosts{QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("[::1]")};
        const bool loopbackDevelopment = bundleID == ServiceConfiguration::developmentBundleID
                                         && parts->scheme == QStringLiteral("http") && parts->host
                                         && loopbackHosts.contains(*parts->host);
        if (!loopbackDevelopment) throw invalidService();
    }
    if (bundleID != ServiceConfiguration::productionBundleID && bundleID != ServiceConfiguration::developmentBundleID)
        throw invalidService();
    // The https branch has not looked at the host, so a missing or empty one is refused here.
    if (!parts->host || parts->host->isEmpty()) throw invalidService();
    // Production accepts one exact text, so even an equivalent spelling of the same address fails.
    // The development bundle may use any https base that passed the steps above.
    if (bundleID == ServiceConfiguration::productionBundleID && apiBase != ServiceConfiguration::productionServiceBase)
        throw invalidService();
}

void checkIdentity(const QString& apiBase, const QString& bundleID, const QString& tenantID, const QString& userID) {
    checkBase(apiBase, bundleID);
    // The returned texts are not needed; the calls are made for their exception.
    cloudVoiceUUID(tenantID);
    cloudVoiceUUID(userID);
}

} // namespace

bool isCloudVoiceUUID(QStringView text) noexcept {
    if (text.size() != 36) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The groups are 8-4-4-4-12 digits long, which puts the hyphens at 8, 13, 18 and 23 and
        // makes 36 characters.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != QLatin1Char('-') : !isLowerHex(text[i])) return false;
    }
    // Index 14 opens the third group and index 19 the fourth. In
    // 00000000-0000-4000-8000-000000000000 they are 4 and 8, which passes; the all-zero UUID fails
    // on its version digit.
    const char16_t version = text[14].unicode();
    const char16_t variant = text[19].unicode();
    return version >= u'1' && version <= u'8' && (variant == u'8' || variant == u'9' || variant == u'a' || variant == u'b');
}

QString cloudVoiceUUID(const QString& identifier) {
    if (!isCloudVoiceUUID(identifier)) throw CloudVoiceError(QStringLiteral("Invalid voice session identifier."));
    return identifier;
}

QString cloudVoiceSHA256(QByteArrayView bytes) {
    // Parts run to 25 MB, hashed on every seal and rebuild: the shared hash
    // uses the processor's SHA instructions, Qt's does not.
    Sha256 hash;
    hash.add(bytes);
    return hash.peekHex();
}

CloudVoiceIdentity::CloudVoiceIdentity(const QString& apiBase, const QString& bundleID, const QString& tenantID,
                                       const QString& userID)
    : CloudVoiceIdentity(Unchecked{}, apiBase, bundleID, tenantID, userID) {
    // Checks the stored members, after the delegated constructor has filled them; a throw here
    // leaves the caller without an object.
    checkIdentity(m_apiBase, m_bundleID, m_tenantID, m_userID);
}

CloudVoiceIdentity::CloudVoiceIdentity(Unchecked, QString apiBase, QString bundleID, QString tenantID, QString userID)
    : m_apiBase(std::move(apiBase)), m_bundleID(std::move(bundleID)), m_tenantID(std::move(tenantID)),
      m_userID(std::move(userID)) {}

CloudVoiceIdentity CloudVoiceIdentity::fromJson(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("CloudVoiceIdentity"));
    return CloudVoiceIdentity(
        Unchecked{}, record::string(object, QStringLiteral("apiBase")), record::string(object, QStringLiteral("bundleID")),
        record::string(object, QStringLiteral("tenantID")), record::string(object, QStringLiteral("userID")));
}

QByteArray CloudVoiceIdentity::toJson() const {
    json::OrderedObject object;
    object.insert(QStringLiteral("apiBase"), m_apiBase)
        .insert(QStringLiteral("bundleID"), m_bundleID)
        .insert(QStringLiteral("tenantID"), m_tenantID)
        .insert(QStringLiteral("userID"), m_userID);
    return object.toJson();
}

void CloudVoiceIdentity::validate() const {
    // An empty text is no URL either.
    if (m_apiBase.isEmpty() || !UrlParts::split(m_apiBase)) throw CloudVoiceError(QStringLiteral("Invalid saved voice account."));
    checkIdentity(m_apiBase, m_bundleID, m_tenantID, m_userID);
}

QString CloudVoiceIdentity::storageKey() const {
    QByteArray joined;
    // The length prefix keeps field borders apart: "ab" and "c" give "2:ab1:c", while "a" and "bc"
    // give "1:a2:bc". Lengths count UTF-8 bytes, not characters. Changing the order or the format
    // changes every key, and data stored under the old keys is no longer found.
    for (const QString* field : {&m_apiBase, &m_bundleID, &m_tenantID, &m_userID}) {
        const QByteArray bytes = field->toUtf8();
        joined += QByteArray::number(bytes.size()) + ':' + bytes;
    }
    return cloudVoiceSHA256(joined);
}

} // namespace vellora
