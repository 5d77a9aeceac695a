/*
 * Holds one proposed change to a note as one of four alternatives and converts it to and from
 * JSON. The "action" text selects the alternative: toJson() writes it from the type held, and
 * fromJson() reads it first to decide which keys are allowed and which fields to read. Three of
 * the alternatives address an existing note at an expected revision, while a creation has no
 * target. A new alternative therefore needs changes in both conversions and in the comparisons.
 */
#include "VelloraSessionCore/VoiceNoteOperation.h"

#include "VelloraSupport/RecordJson.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceOrganizationProposal.h"
#include "VelloraSessionCore/VoiceText.h"

namespace vellora {

using voicerecord::same;

namespace {
// Keys shared by several alternatives. The allowed-key lists in fromJson() spell them out again,
// so both places must change together.
const QString operationIDKey = QStringLiteral("operationID");
const QString actionKey = QStringLiteral("action");
const QString noteIDKey = QStringLiteral("noteID");
const QString expectedRevisionKey = QStringLiteral("expectedRevision");
const QString labelsKey = QStringLiteral("labels");
} // namespace

// The reference points into the alternative held, so it is good only while this operation lives
// and value is not reassigned. The generic lambda requires an operationID member in each
// alternative.
const QString& VoiceNoteOperation::operationID() const {
    return std::visit([](const auto& op) -> const QString& { return op.operationID; }, value);
}

// The overload for Create wins over the generic one, so a creation yields nothing: there is no
// note yet whose revision could be expected. An append to note "n1" at revision 7 yields {"n1",
// 7}.
std::optional<VoiceNoteOperation::Target> VoiceNoteOperation::target() const {
    return std::visit(record::Overloaded{
                          [](const Create&) -> std::optional<Target> { return std::nullopt; },
                          [](const auto& op) -> std::optional<Target> {
                              return Target{op.noteID, op.expectedRevision};
                          },
                      },
                      value);
}

// QJsonObject keeps its keys sorted, so the order in which they are listed here does not affect
// the result. What matters is that each alternative writes the very keys that fromJson() allows
// for it.
QJsonObject VoiceNoteOperation::toJson() const {
    return std::visit(record::Overloaded{
                          [](const Create& op) {
                              return QJsonObject{{operationIDKey, op.operationID},
                                                 {actionKey, QStringLiteral("create")},
                                                 {QStringLiteral("title"), op.title},
                                                 {QStringLiteral("body"), op.body},
                                                 {labelsKey, record::toArray(op.labels)}};
                          },
                          [](const Append& op) {
                              return QJsonObject{{operationIDKey, op.operationID},
                                                 {noteIDKey, op.noteID},
                                                 {expectedRevisionKey, op.expectedRevision},
                                                 {actionKey, QStringLiteral("append")},
                                                 {QStringLiteral("text"), op.text}};
                          },
                          [](const ReplaceSection& op) {
                              return QJsonObject{
                                  {operationIDKey, op.operationID},           {noteIDKey, op.noteID},
                                  {expectedRevisionKey, op.expectedRevision}, {actionKey, QStringLiteral("replaceSection")},
                                  {QStringLiteral("original"), op.original},  {QStringLiteral("replacement"), op.replacement}};
                          },
                          [](const SetLabels& op) {
                              return QJsonObject{{operationIDKey, op.operationID},
                                                 {noteIDKey, op.noteID},
                                                 {expectedRevisionKey, op.expectedRevision},
                                                 {actionKey, QStringLiteral("setLabels")},
                                                 {labelsKey, record::toArray(op.labels)}};
                          },
                      },
                      value);
}

// Works in a fixed order: action and operationID, then the allowed keys for that action, then the
// remaining fields. Input with several faults is thus reported by the first of these steps that
// fails.
VoiceNoteOperation VoiceNoteOperation::fromJson(const QJsonValue& json) {
    const QJsonObject o = record::object(json, QStringLiteral("VoiceNoteOperation"));
    const QString action = record::string(o, actionKey);
    QString operationID = record::string(o, operationIDKey);
    using organization::requireOnlyKeys;
    if (action == QLatin1String("create")) {
        requireOnlyKeys(o, {"action", "operationID", "title", "body", "labels"});
        // Title and body are read into locals because the order in which function arguments are
        // evaluated is unspecified; this way a bad title is reported before a bad body.
        QString title = record::string(o, QStringLiteral("title"));
        QString body = record::string(o, QStringLiteral("body"));
        return create(std::move(operationID), std::move(title), std::move(body), record::strings(o, labelsKey));
    }
    const bool known =
        action == QLatin1String("append") || action == QLatin1String("replaceSection") || action == QLatin1String("setLabels");
    // Unknown actions stop here, before noteID or expectedRevision is read, so the error names the
    // unsupported operation and not a missing field. The comparison is exact: "Append" is unknown.
    if (!known) throw VoiceOrganizationError::invalid(QStringLiteral("The organizer proposed an unsupported operation."));
    if (action == QLatin1String("append")) {
        requireOnlyKeys(o, {"action", "operationID", "noteID", "expectedRevision", "text"});
    } else if (action == QLatin1String("replaceSection")) {
        requireOnlyKeys(o, {"action", "operationID", "noteID", "expectedRevision", "original", "replacement"});
    } else {
        // Only setLabels is left here, because the check above let through three actions and two
        // are handled.
        requireOnlyKeys(o, {"action", "operationID", "noteID", "expectedRevision", "labels"});
    }
    // The three remaining actions share these two fields, so they are read once, after the key
    // check.
    QString noteID = record::string(o, noteIDKey);
    const qint64 expectedRevision = record::integer(o, expectedRevisionKey);
    if (action == QLatin1String("append")) {
        return append(std::move(operationID), std::move(noteID), expectedRevision, record::string(o, QStringLiteral("text")));
    }
    if (action == QLatin1String("replaceSection")) {
        // Read ahead of the call for the same reason as the title above: a bad original is
        // reported before a bad replacement.
        QString original = record::string(o, QStringLiteral("original"));
        return replaceSection(std::move(operationID), std::move(noteID), expectedRevision, std::move(original),
                              record::string(o, QStringLiteral("replacement")));
    }
    return setLabels(std::move(operationID), std::move(noteID), expectedRevision, record::strings(o, labelsKey));
}

// Like the three comparisons below, this lists its fields by hand, and a field left out would let
// different operations compare equal. The labels are compared as a whole list.
bool operator==(const VoiceNoteOperation::Create& a, const VoiceNoteOperation::Create& b) {
    return same(a.operationID, b.operationID) && same(a.title, b.title) && same(a.body, b.body) && same(a.labels, b.labels);
}
// The expected revision is part of the value: the same text for the same note at revision 7 and at
// revision 8 makes two different operations.
bool operator==(const VoiceNoteOperation::Append& a, const VoiceNoteOperation::Append& b) {
    return same(a.operationID, b.operationID) && same(a.noteID, b.noteID) && a.expectedRevision == b.expectedRevision
           && same(a.text, b.text);
}
bool operator==(const VoiceNoteOperation::ReplaceSection& a, const VoiceNoteOperation::ReplaceSection& b) {
    return same(a.operationID, b.operationID) && same(a.noteID, b.noteID) && a.expectedRevision == b.expectedRevision
           && same(a.original, b.original) && same(a.replacement, b.replacement);
}
bool operator==(const VoiceNoteOperation::SetLabels& a, const VoiceNoteOperation::SetLabels& b) {
    return same(a.operationID, b.operationID) && same(a.noteID, b.noteID) && a.expectedRevision == b.expectedRevision
           && same(a.labels, b.labels);
}

} // namespace vellora
