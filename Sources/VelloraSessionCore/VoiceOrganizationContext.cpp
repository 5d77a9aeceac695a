/*
 * Builds what the organizer model reads and converts search results' companions, the contexts, to
 * and from JSON. A run's full context goes through modelContext(), which splits the conversation
 * in two, then through toJson() and the canonical writer in modelInput(), where the size limit
 * applies. jobRequest() branches off the same context and carries source identities instead of the
 * transcript. Decoding adds no checks of its own beyond those of the record helpers and nested
 * readers.
 */
#include "VelloraSessionCore/VoiceOrganizationContext.h"

#include "VelloraSupport/RecordJson.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/CanonicalJson.h"

#include <QSet>

namespace vellora {

using voicerecord::same;

namespace {
constexpr qsizetype maxModelInputBytes = 49152;
} // namespace

bool operator==(const VoiceNoteSearchResult& a, const VoiceNoteSearchResult& b) {
    return same(a.noteID, b.noteID) && a.revision == b.revision && same(a.title, b.title) && same(a.excerpt, b.excerpt)
           && same(a.labels, b.labels) && a.archived == b.archived;
}

// Pages with equal results still differ when the cursor or the count of skipped notes differs.
bool operator==(const VoiceNoteSearchPage& a, const VoiceNoteSearchPage& b) {
    return same(a.results, b.results) && same(a.nextCursor, b.nextCursor) && a.oversizedNotesSkipped == b.oversizedNotesSkipped;
}

QJsonObject VoiceOrganizationModelContext::toJson() const {
    return QJsonObject{
        {QStringLiteral("instructions"), instructions.toJson()},
        {QStringLiteral("earlierConversation"), record::toArray(earlierConversation)},
        {QStringLiteral("newSource"), record::toArray(newSource)},
        {QStringLiteral("notes"), record::toArray(notes)},
    };
}

VoiceOrganizationModelContext VoiceOrganizationModelContext::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceOrganizationModelContext"));
    VoiceOrganizationModelContext context;
    context.instructions = VoiceInstructionRevision::fromJson(record::object(o, QStringLiteral("instructions")));
    context.earlierConversation =
        record::list<VoiceTranscriptItem>(o, QStringLiteral("earlierConversation"), &VoiceTranscriptItem::fromJson);
    context.newSource = record::list<VoiceTranscriptItem>(o, QStringLiteral("newSource"), &VoiceTranscriptItem::fromJson);
    context.notes = record::list<VoiceOrganizationReadNote>(o, QStringLiteral("notes"), &VoiceOrganizationReadNote::fromJson);
    return context;
}

bool operator==(const VoiceOrganizationModelContext& a, const VoiceOrganizationModelContext& b) {
    return a.instructions == b.instructions && same(a.earlierConversation, b.earlierConversation)
           && same(a.newSource, b.newSource) && same(a.notes, b.notes);
}

// The values fill the request by position. The first three are all strings, so reordering those
// fields in the struct would still compile and put identities in the wrong place. Of the
// instructions only the id goes along, while the notes go in whole.
VoiceOrganizationJobRequest VoiceOrganizationContext::jobRequest(const QString& id) const {
    return VoiceOrganizationJobRequest{id, sessionID, instructions.id, sourceItemIDs, throughSequence, notes};
}

VoiceOrganizationModelContext VoiceOrganizationContext::modelContext() const {
    // Membership by bytes: a canonically equivalent but differently written
    // identity is another item.
    QSet<QByteArray> sources;
    for (const QString& id : sourceItemIDs) sources.insert(id.toUtf8());
    VoiceOrganizationModelContext context;
    context.instructions = instructions;
    context.notes = notes;
    // One pass keeps the conversation's order within both lists. With items a, b, c and source b,
    // newSource is b and earlierConversation is a, c, so an item after the last source also lands
    // in the earlier list. A source identity that matches no item adds nothing and raises no
    // error.
    for (const VoiceTranscriptItem& item : conversation) {
        (sources.contains(item.id.toUtf8()) ? context.newSource : context.earlierConversation).push_back(item);
    }
    return context;
}

QString VoiceOrganizationContext::modelInput() const {
    json::CanonicalOptions options;
    options.escapeSlash = false;
    options.escapeAngleBrackets = true;
    const QByteArray text = json::canonical(modelContext().toJson(), options);
    // Measured on the UTF-8 bytes before the conversion to QString, whose size() counts UTF-16
    // units: "é" is two bytes but one unit. Exactly 49152 bytes passes and 49153 throws.
    if (text.size() > maxModelInputBytes) {
        throw VoiceOrganizationError::invalid(
            QStringLiteral("This conversation and its selected notes exceed the local organizer context limit. The "
                           "complete source is still saved; nothing was shortened or changed."));
    }
    return QString::fromUtf8(text);
}

QJsonObject VoiceOrganizationContext::toJson() const {
    return QJsonObject{
        {QStringLiteral("sessionID"), sessionID},
        {QStringLiteral("instructions"), instructions.toJson()},
        {QStringLiteral("sourceItemIDs"), record::toArray(sourceItemIDs)},
        {QStringLiteral("throughSequence"), throughSequence},
        {QStringLiteral("conversation"), record::toArray(conversation)},
        {QStringLiteral("notes"), record::toArray(notes)},
    };
}

// Does not compare sourceItemIDs with the conversation or measure the text; the size is checked
// when modelInput() runs.
VoiceOrganizationContext VoiceOrganizationContext::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceOrganizationContext"));
    VoiceOrganizationContext context;
    context.sessionID = record::string(o, QStringLiteral("sessionID"));
    context.instructions = VoiceInstructionRevision::fromJson(record::object(o, QStringLiteral("instructions")));
    context.sourceItemIDs = record::strings(o, QStringLiteral("sourceItemIDs"));
    context.throughSequence = record::integer(o, QStringLiteral("throughSequence"));
    context.conversation = record::list<VoiceTranscriptItem>(o, QStringLiteral("conversation"), &VoiceTranscriptItem::fromJson);
    context.notes = record::list<VoiceOrganizationReadNote>(o, QStringLiteral("notes"), &VoiceOrganizationReadNote::fromJson);
    return context;
}

bool operator==(const VoiceOrganizationContext& a, const VoiceOrganizationContext& b) {
    return same(a.sessionID, b.sessionID) && a.instructions == b.instructions && same(a.sourceItemIDs, b.sourceItemIDs)
           && a.throughSequence == b.throughSequence && same(a.conversation, b.conversation) && same(a.notes, b.notes);
}

} // namespace vellora
