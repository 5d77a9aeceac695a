#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

namespace vellora {

// The guard of every tenant, user, session, source, operation and cursor
// identifier sent to or accepted from the voice API: returns `identifier`
// unchanged when it is a lower-case RFC 4122 UUID (version digit 1 to 8,
// variant digit 8, 9, a or b), else throws CloudVoiceError "Invalid voice
// session identifier." (status 0). Pure; any thread.
QString cloudVoiceUUID(const QString& identifier);
bool isCloudVoiceUUID(QStringView identifier) noexcept;

// The SHA-256 of `bytes` as 64 lower-case hexadecimal characters.
QString cloudVoiceSHA256(QByteArrayView bytes);

// The service and the account a cloud voice session belongs to. Made only
// through the checking constructor, or read from its stored JSON form, which
// checks nothing: whoever reads one calls validate() before using it. An
// immutable value; any thread.
class CloudVoiceIdentity {
public:
    // Checks the base text (split through UrlParts, never normalised), the
    // bundle identifier and the two identifiers. Throws CloudVoiceError
    // "Invalid cloud voice service." or "Invalid voice session identifier."
    // (status 0).
    CloudVoiceIdentity(const QString& apiBase, const QString& bundleID, const QString& tenantID, const QString& userID);

    // {"apiBase", "bundleID", "tenantID", "userID"}, all strings, in this
    // order. fromJson throws DecodingError for a missing or mistyped key.
    static CloudVoiceIdentity fromJson(const QJsonValue& value);
    QByteArray toJson() const;

    // Runs the constructor's checks again; a stored base that is no URL at
    // all throws "Invalid saved voice account.".
    void validate() const;

    // 64 lower-case hexadecimal characters naming the account's folder and
    // preference keys: SHA-256 of the length-prefixed fields.
    QString storageKey() const;

    const QString& apiBase() const noexcept { return m_apiBase; }
    const QString& bundleID() const noexcept { return m_bundleID; }
    const QString& tenantID() const noexcept { return m_tenantID; }
    const QString& userID() const noexcept { return m_userID; }

    friend bool operator==(const CloudVoiceIdentity&, const CloudVoiceIdentity&) = default;

private:
    struct Unchecked {};
    CloudVoiceIdentity(Unchecked, QString apiBase, QString bundleID, QString tenantID, QString userID);

    QString m_apiBase;
    QString m_bundleID;
    QString m_tenantID;
    QString m_userID;
};

} // namespace vellora
