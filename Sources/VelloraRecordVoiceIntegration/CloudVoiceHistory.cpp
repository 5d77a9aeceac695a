/*
 * Turns the service's JSON about a session's saved changes into typed records.
 * CloudVoiceHistory::fromJson is the outermost reader: it walks the data array through Entry,
 * which reads a receipt and perhaps an undo, and both of these read their own lists of changes. A
 * reader that throws at any depth ends the whole parse, so a caller gets a complete page or none.
 * Whether sessions, identifiers and cursors fit the request is decided later, in
 * CloudVoiceClient::history and undo.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceHistory.h"

#include "VelloraSupport/RecordJson.h"

namespace vellora {

CloudVoiceChangeReceipt::Change CloudVoiceChangeReceipt::Change::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("change"));
    // The values go to the struct's fields by position, so this order must follow the declaration.
    // Swapping noteID and title would still compile, as both are strings.
    return Change{record::string(o, QStringLiteral("noteID")), record::string(o, QStringLiteral("title")),
                  record::optionalInteger(o, QStringLiteral("previousRevision")), record::integer(o, QStringLiteral("revision")),
                  record::strings(o, QStringLiteral("operationIDs"))};
}

CloudVoiceChangeReceipt CloudVoiceChangeReceipt::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("receipt"));
    CloudVoiceChangeReceipt receipt;
    receipt.schemaVersion = record::integer(o, QStringLiteral("schemaVersion"));
    receipt.batchID = record::string(o, QStringLiteral("batchID"));
    receipt.sessionID = record::string(o, QStringLiteral("sessionID"));
    receipt.kind = record::string(o, QStringLiteral("kind"));
    receipt.disposition = record::string(o, QStringLiteral("disposition"));
    receipt.sequence = record::string(o, QStringLiteral("sequence"));
    receipt.createdAt = record::string(o, QStringLiteral("createdAt"));
    // Inside this member, Change means the receipt's own nested type; the undo receipt has a
    // different one of the same name.
    receipt.changes = record::list<Change>(o, QStringLiteral("changes"), &Change::fromJson);
    return receipt;
}

CloudVoiceUndoReceipt::Change CloudVoiceUndoReceipt::Change::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("change"));
    return Change{record::string(o, QStringLiteral("noteID")), record::integer(o, QStringLiteral("revision")),
                  record::boolean(o, QStringLiteral("trashed"))};
}

CloudVoiceUndoReceipt CloudVoiceUndoReceipt::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("undo"));
    CloudVoiceUndoReceipt receipt;
    receipt.schemaVersion = record::integer(o, QStringLiteral("schemaVersion"));
    receipt.batchID = record::string(o, QStringLiteral("batchID"));
    receipt.sessionID = record::string(o, QStringLiteral("sessionID"));
    // Key lookup is case-sensitive and this record mixes spellings: batchID and sessionID, but
    // operationId.
    receipt.operationId = record::string(o, QStringLiteral("operationId"));
    receipt.createdAt = record::string(o, QStringLiteral("createdAt"));
    receipt.changes = record::list<Change>(o, QStringLiteral("changes"), &Change::fromJson);
    return receipt;
}

CloudVoiceHistory::Entry CloudVoiceHistory::Entry::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("entry"));
    Entry entry{CloudVoiceChangeReceipt::fromJson(record::object(o, QStringLiteral("receipt"))), std::nullopt};
    // An undo that is there must parse in full: a malformed one throws instead of leaving the
    // entry looking as if it had not been undone.
    if (const auto undo = record::optionalObject(o, QStringLiteral("undo"))) entry.undo = CloudVoiceUndoReceipt::fromJson(*undo);
    return entry;
}

CloudVoiceHistory CloudVoiceHistory::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("history"));
    CloudVoiceHistory history;
    history.data = record::list<Entry>(o, QStringLiteral("data"), &Entry::fromJson);
    history.hasMore = record::boolean(o, QStringLiteral("hasMore"));
    history.nextCursor = record::optionalString(o, QStringLiteral("nextCursor"));
    return history;
}

} // namespace vellora
