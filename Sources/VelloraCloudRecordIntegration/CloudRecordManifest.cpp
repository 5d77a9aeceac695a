/*
 * Turns a recording's manifest into JSON bytes and back. Encoding builds one object from the plain
 * fields, with small helpers for the identity, parts and actions, and adds the session id and seal
 * only when they exist. Decoding takes the same path in reverse through the record readers and
 * fills in the seal last. The two directions share nothing but their key strings, so a key or
 * field changed in one must be changed in the other.
 */
#include "VelloraCloudRecordIntegration/CloudRecordManifest.h"

#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/RecordJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vellora {

namespace {

// decode() hands this object to CloudVoiceIdentity::fromJson, so the four keys must stay the ones
// that function reads.
QJsonObject identityJson(const CloudVoiceIdentity& identity) {
    return {{QStringLiteral("apiBase"), identity.apiBase()},
            {QStringLiteral("bundleID"), identity.bundleID()},
            {QStringLiteral("tenantID"), identity.tenantID()},
            {QStringLiteral("userID"), identity.userID()}};
}

// The WAV's description is nested under "manifest" and the PCM range stays beside it. Two digests
// result: "sha256" inside belongs to the WAV, "pcmSHA256" outside to the raw range.
QJsonObject partJson(const CloudRecordPart& part) {
    const CloudVoiceSourceManifest& m = part.manifest;
    return {{QStringLiteral("manifest"), QJsonObject{{QStringLiteral("sourceId"), m.sourceId},
                                                     {QStringLiteral("ordinal"), m.ordinal},
                                                     {QStringLiteral("byteLength"), m.byteLength},
                                                     {QStringLiteral("sha256"), m.sha256},
                                                     {QStringLiteral("contentType"), m.contentType}}},
            {QStringLiteral("startByte"), part.startByte},
            {QStringLiteral("endByte"), part.endByte},
            {QStringLiteral("pcmSHA256"), part.pcmSHA256}};
}

// Whether an optional key is written depends on the value being present, not on the kind. A
// "resume" for generation 0 therefore still writes "expectedGeneration": 0 and has no "batchID".
QJsonObject actionJson(const CloudRecordAction& action) {
    QJsonObject object{{QStringLiteral("kind"), action.kind},
                       {QStringLiteral("operationID"), action.operationID},
                       {QStringLiteral("completed"), action.completed}};
    if (action.batchID) object.insert(QStringLiteral("batchID"), *action.batchID);
    if (action.expectedGeneration) object.insert(QStringLiteral("expectedGeneration"), *action.expectedGeneration);
    return object;
}

// The values are matched to CloudRecordPart by position. startByte and endByte have the same type,
// so swapping them would still compile and reverse the range.
CloudRecordPart partFrom(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("parts"));
    return {CloudVoiceSourceManifest::fromJson(record::object(object, QStringLiteral("manifest"))),
            record::integer(object, QStringLiteral("startByte")), record::integer(object, QStringLiteral("endByte")),
            record::string(object, QStringLiteral("pcmSHA256"))};
}

// Also filled by position, in the order the struct declares its members. The two optional readers
// let a missing key through as an empty optional, the counterpart of the keys actionJson() leaves
// out; "completed" must be there.
CloudRecordAction actionFrom(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("actions"));
    return {record::string(object, QStringLiteral("kind")), record::string(object, QStringLiteral("operationID")),
            record::optionalString(object, QStringLiteral("batchID")),
            record::optionalInteger(object, QStringLiteral("expectedGeneration")),
            record::boolean(object, QStringLiteral("completed"))};
}

} // namespace

// Writes the manifest exactly as it stands. The revision is not raised and no rule is checked
// here; the journal's commit() does both before writing.
QByteArray CloudRecordManifest::encode() const {
    QJsonArray actionList;
    // Actions keep their order, and an empty list is still written as an empty array, because
    // decode() requires the key.
    for (const CloudRecordAction& action : actions) actionList.append(actionJson(action));
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("revision"), revision},
                       {QStringLiteral("localID"), localID},
                       {QStringLiteral("identity"), identityJson(identity)},
                       {QStringLiteral("createOperationID"), createOperationID},
                       {QStringLiteral("language"), language},
                       {QStringLiteral("instructions"), instructions},
                       {QStringLiteral("createdAt"), createdAt},
                       {QStringLiteral("remoteOnly"), remoteOnly},
                       {QStringLiteral("actions"), actionList},
                       {QStringLiteral("verifiedSourceIDs"), record::toArray(verifiedSourceIDs)},
                       {QStringLiteral("closeInputRequested"), closeInputRequested},
                       {QStringLiteral("inputClosed"), inputClosed},
                       {QStringLiteral("cancellationRequested"), cancellationRequested},
                       {QStringLiteral("cancelled"), cancelled}};
    // No key means that no session has been bound yet.
    if (sessionID) object.insert(QStringLiteral("sessionID"), *sessionID);
    // A missing "seal" key means that the audio has not been sealed, which decode() turns back
    // into an empty optional.
    if (seal) {
        QJsonArray parts;
        // The array order matters: the journal picks a part by its index in this list.
        for (const CloudRecordPart& part : seal->parts) parts.append(partJson(part));
        object.insert(QStringLiteral("seal"), QJsonObject{{QStringLiteral("bytes"), seal->bytes},
                                                          {QStringLiteral("sha256"), seal->sha256},
                                                          {QStringLiteral("parts"), parts}});
    }
    // The canonical form sets the key order, so the order of the inserts above does not affect the
    // bytes.
    return json::canonical(object);
}

// Values are taken as stored, so a negative revision or an unknown action kind passes here and is
// left to the journal's validation. A failed read throws before anything is returned, so no
// half-filled manifest gets out.
CloudRecordManifest CloudRecordManifest::decode(const QByteArray& json) {
    const QJsonObject object = record::object(record::parse(json), QStringLiteral("CloudRecordManifest"));
    // Designated initialisers must follow the order in which the struct declares its members; a
    // new field has to be added at the matching place.
    CloudRecordManifest manifest{
        .version = record::integer(object, QStringLiteral("version")),
        .revision = record::integer(object, QStringLiteral("revision")),
        .localID = record::string(object, QStringLiteral("localID")),
        .identity = CloudVoiceIdentity::fromJson(record::object(object, QStringLiteral("identity"))),
        .createOperationID = record::string(object, QStringLiteral("createOperationID")),
        .language = record::string(object, QStringLiteral("language")),
        .instructions = record::string(object, QStringLiteral("instructions")),
        .createdAt = record::string(object, QStringLiteral("createdAt")),
        .remoteOnly = record::boolean(object, QStringLiteral("remoteOnly")),
        .actions = record::list<CloudRecordAction>(object, QStringLiteral("actions"), actionFrom),
        .sessionID = record::optionalString(object, QStringLiteral("sessionID")),
        .seal = std::nullopt,
        .verifiedSourceIDs = record::strings(object, QStringLiteral("verifiedSourceIDs")),
        .closeInputRequested = record::boolean(object, QStringLiteral("closeInputRequested")),
        .inputClosed = record::boolean(object, QStringLiteral("inputClosed")),
        .cancellationRequested = record::boolean(object, QStringLiteral("cancellationRequested")),
        .cancelled = record::boolean(object, QStringLiteral("cancelled")),
    };
    // The seal may be missing as a whole but not in part: once the object is there, its length,
    // digest and parts are all required.
    if (const auto seal = record::optionalObject(object, QStringLiteral("seal"))) {
        manifest.seal =
            CloudRecordSeal{record::integer(*seal, QStringLiteral("bytes")), record::string(*seal, QStringLiteral("sha256")),
                            record::list<CloudRecordPart>(*seal, QStringLiteral("parts"), partFrom)};
    }
    return manifest;
}

} // namespace vellora
