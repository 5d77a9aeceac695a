/*
 * Converts the records of applied and undone batches to JSON and back, and compares them. Both
 * receipt types carry a list of changed notes and delegate each element to VoiceChangedNote, so a
 * change to that type's JSON affects both. Reading checks the shape of the JSON only: identities,
 * times and revisions are taken as they come, without the rules that proposals go through. A field
 * added to one of these types has to be added to its writer, its reader and its comparison alike.
 */
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"

#include "VelloraSupport/RecordJson.h"
#include "VelloraSessionCore/VoiceText.h"

namespace vellora {

using voicerecord::same;

namespace {
// Shared by the writers and readers of both receipt types, so the two directions cannot drift
// apart on this key.
const QString changesKey = QStringLiteral("changes");
} // namespace

QJsonObject VoiceChangedNote::toJson() const {
    QJsonObject o{
        {QStringLiteral("noteID"), noteID},
        {QStringLiteral("title"), title},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("operationIDs"), record::toArray(operationIDs)},
    };
    // The key is left out, not written as null, when there is no earlier revision. A created note
    // thus has "revision" alone, while a note moved from 4 to 5 has both keys.
    if (previousRevision) o.insert(QStringLiteral("previousRevision"), *previousRevision);
    return o;
}

VoiceChangedNote VoiceChangedNote::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceChangedNote"));
    VoiceChangedNote note;
    note.noteID = record::string(o, QStringLiteral("noteID"));
    note.title = record::string(o, QStringLiteral("title"));
    // The counterpart of the conditional insert in toJson(): the optional stays empty for a note
    // that was written without this key.
    note.previousRevision = record::optionalInteger(o, QStringLiteral("previousRevision"));
    note.revision = record::integer(o, QStringLiteral("revision"));
    note.operationIDs = record::strings(o, QStringLiteral("operationIDs"));
    return note;
}

// Uses same() for the texts, the list and the optional revision, and the built-in comparison for
// the plain integer. Written out because a defaulted operator would compare the strings with
// QString's own equality instead.
bool operator==(const VoiceChangedNote& a, const VoiceChangedNote& b) {
    return same(a.noteID, b.noteID) && same(a.title, b.title) && same(a.previousRevision, b.previousRevision)
           && a.revision == b.revision && same(a.operationIDs, b.operationIDs);
}

QJsonObject VoiceOrganizationReceipt::toJson() const {
    return QJsonObject{
        {QStringLiteral("batchID"), batchID},
        {QStringLiteral("sessionID"), sessionID},
        {QStringLiteral("instructionRevision"), instructionRevision},
        {QStringLiteral("sourceItemIDs"), record::toArray(sourceItemIDs)},
        {QStringLiteral("createdAt"), createdAt},
        {changesKey, record::toArray(changes)},
    };
}

// Fields are read one after another and the first failure leaves by exception, so a caller never
// receives a half-filled receipt.
VoiceOrganizationReceipt VoiceOrganizationReceipt::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceOrganizationReceipt"));
    VoiceOrganizationReceipt receipt;
    receipt.batchID = record::string(o, QStringLiteral("batchID"));
    receipt.sessionID = record::string(o, QStringLiteral("sessionID"));
    receipt.instructionRevision = record::string(o, QStringLiteral("instructionRevision"));
    receipt.sourceItemIDs = record::strings(o, QStringLiteral("sourceItemIDs"));
    receipt.createdAt = record::string(o, QStringLiteral("createdAt"));
    // An empty array gives a receipt without changes, which is a valid result and not an error.
    receipt.changes = record::list<VoiceChangedNote>(o, changesKey, &VoiceChangedNote::fromJson);
    return receipt;
}

bool operator==(const VoiceOrganizationReceipt& a, const VoiceOrganizationReceipt& b) {
    return same(a.batchID, b.batchID) && same(a.sessionID, b.sessionID) && same(a.instructionRevision, b.instructionRevision)
           && same(a.sourceItemIDs, b.sourceItemIDs) && same(a.createdAt, b.createdAt) && same(a.changes, b.changes);
}

QJsonObject VoiceOrganizationUndoReceipt::toJson() const {
    return QJsonObject{
        {QStringLiteral("batchID"), batchID},     {QStringLiteral("sessionID"), sessionID}, {QStringLiteral("eventID"), eventID},
        {QStringLiteral("createdAt"), createdAt}, {changesKey, record::toArray(changes)},
    };
}

// Reads eventID where the applied receipt has instructionRevision and sourceItemIDs, so the JSON
// of one type does not serve as input for the other.
VoiceOrganizationUndoReceipt VoiceOrganizationUndoReceipt::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceOrganizationUndoReceipt"));
    VoiceOrganizationUndoReceipt receipt;
    receipt.batchID = record::string(o, QStringLiteral("batchID"));
    receipt.sessionID = record::string(o, QStringLiteral("sessionID"));
    receipt.eventID = record::string(o, QStringLiteral("eventID"));
    receipt.createdAt = record::string(o, QStringLiteral("createdAt"));
    receipt.changes = record::list<VoiceChangedNote>(o, changesKey, &VoiceChangedNote::fromJson);
    return receipt;
}

// Includes eventID, so two undo records of the same batch with different events are unequal.
bool operator==(const VoiceOrganizationUndoReceipt& a, const VoiceOrganizationUndoReceipt& b) {
    return same(a.batchID, b.batchID) && same(a.sessionID, b.sessionID) && same(a.eventID, b.eventID)
           && same(a.createdAt, b.createdAt) && same(a.changes, b.changes);
}

} // namespace vellora
