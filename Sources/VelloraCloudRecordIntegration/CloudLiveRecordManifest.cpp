/*
 * Converts a live recording's manifest to JSON bytes and back, and joins its turns into a
 * transcript. The two directions are written by hand, so a key must be spelled the same in both.
 * Optional fields are left out when they hold nothing and come back as nothing. decode() looks at
 * the shape only; whether the version, the account and the number of turns are acceptable is
 * decided by CloudLiveRecord.
 */
#include "VelloraCloudRecordIntegration/CloudLiveRecordManifest.h"

#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/DecodingError.h"
#include "VelloraSupport/RecordJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vellora {

namespace {

double number(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) throw DecodingError::keyNotFound(key);
    if (value.isNull()) throw DecodingError::valueNotFound(key);
    if (!value.isDouble()) throw DecodingError::typeMismatch(key, "a number");
    return value.toDouble();
}

std::optional<double> optionalNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Missing and null both mean no value. Another type still fails through number(): the string
    // "12" is an error, not an absent number.
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return number(object, key);
}

// Integral values are written as integers, like the platform encoder does.
QJsonValue numberValue(double value) { return QJsonValue(value); }

template <typename T>
void insertOptional(json::OrderedObject& object, const QString& key, const std::optional<T>& value) {
    // The test is for presence, not for content: billedCredits of 0 is written as 0, while an
    // unset one leaves no key at all.
    if (value) object.insert(key, QJsonValue(*value));
}

// The keys must match what CloudVoiceIdentity::fromJson() reads, since decode() hands this object
// to it.
json::OrderedObject identityObject(const CloudVoiceIdentity& identity) {
    json::OrderedObject object;
    object.insert(QStringLiteral("apiBase"), identity.apiBase())
        .insert(QStringLiteral("bundleID"), identity.bundleID())
        .insert(QStringLiteral("tenantID"), identity.tenantID())
        .insert(QStringLiteral("userID"), identity.userID());
    return object;
}

// reportedSeconds and closeReason are written unconditionally because receiptFrom() reads them as
// required fields.
json::OrderedObject receiptObject(const CloudLiveRecordManifest::Receipt& receipt) {
    json::OrderedObject object;
    object.insert(QStringLiteral("reportedSeconds"), numberValue(receipt.reportedSeconds));
    insertOptional(object, QStringLiteral("providerSeconds"), receipt.providerSeconds);
    insertOptional(object, QStringLiteral("billedSeconds"), receipt.billedSeconds);
    insertOptional(object, QStringLiteral("billedCredits"), receipt.billedCredits);
    insertOptional(object, QStringLiteral("settlement"), receipt.settlement);
    insertOptional(object, QStringLiteral("balanceAfter"), receipt.balanceAfter);
    object.insert(QStringLiteral("closeReason"), receipt.closeReason);
    return object;
}

CloudLiveRecordManifest::Turn turnFrom(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("turns"));
    // The values fill Turn by position, so this order must follow the order of its fields.
    return {record::string(object, QStringLiteral("itemID")), record::string(object, QStringLiteral("text")),
            optionalNumber(object, QStringLiteral("usageSeconds"))};
}

// The counterpart of receiptObject(). A field added to only one of them would be lost at the next
// update(), which decodes and encodes the whole manifest.
CloudLiveRecordManifest::Receipt receiptFrom(const QJsonObject& object) {
    CloudLiveRecordManifest::Receipt receipt;
    receipt.reportedSeconds = number(object, QStringLiteral("reportedSeconds"));
    receipt.providerSeconds = optionalNumber(object, QStringLiteral("providerSeconds"));
    receipt.billedSeconds = record::optionalInteger(object, QStringLiteral("billedSeconds"));
    receipt.billedCredits = record::optionalInteger(object, QStringLiteral("billedCredits"));
    receipt.settlement = record::optionalString(object, QStringLiteral("settlement"));
    receipt.balanceAfter = record::optionalInteger(object, QStringLiteral("balanceAfter"));
    receipt.closeReason = record::string(object, QStringLiteral("closeReason"));
    return receipt;
}

} // namespace

QString CloudLiveRecordManifest::transcript() const {
    QStringList kept;
    // Trimming only decides whether a turn counts; the text is kept with its own spaces. Turns "
    // a", "  " and "b" give " a", a blank line and "b", and no turns give an empty string.
    for (const Turn& turn : turns)
        if (!turn.text.trimmed().isEmpty()) kept.append(turn.text);
    return kept.join(QStringLiteral("\n\n"));
}

QByteArray CloudLiveRecordManifest::encode() const {
    QJsonArray turnList;
    for (const Turn& turn : turns) {
        // QJsonObject keeps its keys sorted, so the order of insertion has no effect inside a
        // turn.
        QJsonObject object{{QStringLiteral("itemID"), turn.itemID}, {QStringLiteral("text"), turn.text}};
        if (turn.usageSeconds) object.insert(QStringLiteral("usageSeconds"), numberValue(*turn.usageSeconds));
        turnList.append(object);
    }
    json::OrderedObject object;
    object.insert(QStringLiteral("version"), version)
        .insert(QStringLiteral("localID"), localID)
        .insert(QStringLiteral("identity"), identityObject(identity))
        .insert(QStringLiteral("createdAt"), createdAt)
        .insert(QStringLiteral("language"), language);
    insertOptional(object, QStringLiteral("sessionID"), sessionID);
    insertOptional(object, QStringLiteral("expiresAt"), expiresAt);
    insertOptional(object, QStringLiteral("creditsPerMinute"), creditsPerMinute);
    // Both are written even when empty or zero, so a new recording stores an empty array and 0 and
    // decode() finds the keys it reads.
    object.insert(QStringLiteral("turns"), turnList).insert(QStringLiteral("audioSeconds"), numberValue(audioSeconds));
    insertOptional(object, QStringLiteral("noteID"), noteID);
    insertOptional(object, QStringLiteral("noteTitle"), noteTitle);
    // No key is written without a receipt, and decode() takes its absence to mean that there is
    // none.
    if (receipt) object.insert(QStringLiteral("receipt"), receiptObject(*receipt));
    insertOptional(object, QStringLiteral("interruption"), interruption);
    object.insert(QStringLiteral("finished"), finished);
    return object.toJson();
}

// Keys that are not read here are ignored, and so vanish from the file when
// CloudLiveRecord::update() writes the manifest back.
CloudLiveRecordManifest CloudLiveRecordManifest::decode(const QByteArray& json) {
    const QJsonObject object = record::object(record::parse(json), QStringLiteral("CloudLiveRecordManifest"));
    // Designated initialisers must follow the declaration order and are evaluated in it, so of
    // several bad fields the first in this list is the one reported. A throw leaves no partly
    // filled manifest behind.
    CloudLiveRecordManifest manifest{
        .version = record::integer(object, QStringLiteral("version")),
        .localID = record::string(object, QStringLiteral("localID")),
        .identity = CloudVoiceIdentity::fromJson(record::object(object, QStringLiteral("identity"))),
        .createdAt = record::string(object, QStringLiteral("createdAt")),
        .language = record::string(object, QStringLiteral("language")),
        .sessionID = record::optionalString(object, QStringLiteral("sessionID")),
        .expiresAt = record::optionalString(object, QStringLiteral("expiresAt")),
        .creditsPerMinute = record::optionalInteger(object, QStringLiteral("creditsPerMinute")),
        .turns = record::list<Turn>(object, QStringLiteral("turns"), turnFrom),
        .audioSeconds = number(object, QStringLiteral("audioSeconds")),
        .noteID = record::optionalString(object, QStringLiteral("noteID")),
        .noteTitle = record::optionalString(object, QStringLiteral("noteTitle")),
        .receipt = std::nullopt,
        .interruption = record::optionalString(object, QStringLiteral("interruption")),
        .finished = record::boolean(object, QStringLiteral("finished")),
    };
    // The receipt's own required fields matter only if the object is there: a manifest without a
    // receipt decodes, but one whose receipt lacks reportedSeconds throws.
    if (const auto receipt = record::optionalObject(object, QStringLiteral("receipt"))) manifest.receipt = receiptFrom(*receipt);
    return manifest;
}

} // namespace vellora
