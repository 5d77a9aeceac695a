/*
 * Converts the stored batch and its note snapshots to JSON and back, and the two digested requests
 * to JSON only. A batch contains its receipt, proposal and snapshots, so writing or reading one
 * runs through the matching converter of each part. Each reader must look up the same keys its
 * writer inserts, so a renamed key has to change in both.
 */
#include "VelloraProduct/Store/StoredOrganizationRecords.h"

#include "VelloraProduct/Store/NoteEncoding.h"

#include <QJsonArray>

namespace vellora::store {

QJsonObject OrganizationSnapshot::toJson() const {
    QJsonObject object;
    // A created note leaves the key out altogether, and that absence is what marks it as created
    // when the snapshot is read back.
    if (before) object.insert(QStringLiteral("before"), noteObject(*before));
    object.insert(QStringLiteral("after"), noteObject(after));
    return object;
}

OrganizationSnapshot OrganizationSnapshot::fromJson(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("snapshot"));
    OrganizationSnapshot snapshot;
    if (auto before = record::optionalObject(object, QStringLiteral("before"))) {
        snapshot.before = noteFromObject(*before);
    }
    snapshot.after = noteFromObject(record::object(object, QStringLiteral("after")));
    return snapshot;
}

QJsonObject StoredOrganizationBatch::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("schemaVersion"), schemaVersion);
    object.insert(QStringLiteral("receipt"), receipt.toJson());
    object.insert(QStringLiteral("proposal"), proposal.toJson());
    object.insert(QStringLiteral("explicitlyReviewed"), explicitlyReviewed);
    object.insert(QStringLiteral("snapshots"), record::toArray(snapshots));
    return object;
}

StoredOrganizationBatch StoredOrganizationBatch::fromJson(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("batch"));
    StoredOrganizationBatch batch;
    batch.schemaVersion = record::integer(object, QStringLiteral("schemaVersion"));
    batch.receipt = VoiceOrganizationReceipt::fromJson(object.value(QStringLiteral("receipt")));
    // QJsonObject::value gives an undefined value for a missing key, so this check reports the
    // missing proposal by its name before the proposal decoder runs.
    if (!object.contains(QStringLiteral("proposal"))) throw DecodingError::keyNotFound(QStringLiteral("proposal"));
    batch.proposal = VoiceOrganizationProposal::fromJson(object.value(QStringLiteral("proposal")));
    batch.explicitlyReviewed = record::boolean(object, QStringLiteral("explicitlyReviewed"));
    batch.snapshots = record::list<OrganizationSnapshot>(object, QStringLiteral("snapshots"),
                                                         [](const QJsonValue& v) { return OrganizationSnapshot::fromJson(v); });
    return batch;
}

QJsonObject OrganizationBatchRequest::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("sessionID"), sessionID);
    object.insert(QStringLiteral("instructionRevision"), instructionRevision);
    // A JSON array keeps its order, so the same source items listed in another order make a
    // different request.
    object.insert(QStringLiteral("sourceItemIDs"), QJsonArray::fromStringList(sourceItemIDs));
    object.insert(QStringLiteral("proposal"), proposal.toJson());
    return object;
}

QJsonObject InstructionSaveRequest::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("baseID"), baseID);
    object.insert(QStringLiteral("body"), body);
    object.insert(QStringLiteral("automation"), rawValue(automation));
    return object;
}

} // namespace vellora::store
