/*
 * Maps the assistant's tools to their wire names and reads what the service answers about tool
 * calls. One constant table supplies the names and the read and write flags. A receipt keeps the
 * tool's output as JSON text, and each reader that needs it parses that text again, so nothing is
 * cached and the readers can be called in any order. Decoding a receipt does not look inside the
 * output; malformed output shows only when a reader finds nothing in it.
 */
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"

#include "VelloraRealtimeVoiceIntegration/RealtimeVoiceJson.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Utf8.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// One table row per tool. The two flags are independent: undo_change and navigate_app have
// neither, so a false reads() does not imply that writes() is true.
struct Wire {
    VoiceCloudTool::Case tool;
    const char16_t* name;
    bool reads;
    bool writes;
};
using C = VoiceCloudTool::Case;
// Rows must stand in the order of the Case enumerators, because wire() uses the enumerator as the
// index: readNote is 2 and wires[2] is "read_note". A row inserted elsewhere would give the tools
// after it the wrong names and flags.
constexpr Wire wires[] = {
    {C::listNotes, u"list_notes", true, false},
    {C::searchNotes, u"search_notes", true, false},
    {C::readNote, u"read_note", true, false},
    {C::createNote, u"create_note", false, true},
    {C::appendNote, u"append_note", false, true},
    {C::updateNote, u"update_note", false, true},
    {C::undoChange, u"undo_change", false, false},
    {C::renameNote, u"rename_note", false, true},
    {C::addLabels, u"add_labels", false, true},
    {C::removeLabels, u"remove_labels", false, true},
    {C::listLabels, u"list_labels", true, false},
    {C::trashNote, u"trash_note", false, true},
    {C::restoreNote, u"restore_note", false, true},
    {C::listTrash, u"list_trash", true, false},
    {C::renameLabel, u"rename_label", false, true},
    {C::deleteLabel, u"delete_label", false, true},
    {C::pinNote, u"pin_note", false, true},
    {C::inspectNote, u"inspect_note", true, false},
    {C::editNote, u"edit_note", false, true},
    {C::navigateApp, u"navigate_app", false, false},
    {C::inspectTalkHistory, u"inspect_talk_history", true, false},
};

// There is no bounds check, so a new enumerator needs its row in the table before it is used.
const Wire& wire(C tool) { return wires[static_cast<int>(tool)]; }

// Empty text, malformed JSON and a top-level array all give nullopt, which spares the readers from
// telling these cases apart.
std::optional<QJsonObject> outputObject(const QString& output) {
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8());
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

// Trimmed of white space and line breaks at both ends, cut to 200
// user-perceived characters.
QString boundedTitle(const QString& text) { return utf8::prefixGraphemes(text.trimmed(), 200); }

// Upper-case digits do not match, nor does the all-zero id, whose version digit lies outside 1 to
// 8.
const realtime::WholePattern& lowerCaseUuid() {
    static const realtime::WholePattern pattern(u"[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"_s);
    return pattern;
}

} // namespace

// The comparison is exact and case-sensitive, so "List_Notes" is unknown.
std::optional<VoiceCloudTool> VoiceCloudTool::fromRawValue(const QString& name) {
    for (const Wire& w : wires)
        if (name == QStringView(w.name)) return VoiceCloudTool(w.tool);
    return std::nullopt;
}

const std::vector<VoiceCloudTool>& VoiceCloudTool::allCases() {
    static const std::vector<VoiceCloudTool> all = [] {
        std::vector<VoiceCloudTool> out;
        for (const Wire& w : wires) out.emplace_back(w.tool);
        return out;
    }();
    return all;
}

bool VoiceCloudTool::relayable(const QString& name) {
    static const realtime::WholePattern pattern(u"[a-z][a-z0-9_]{0,63}"_s);
    return pattern.matches(name);
}

QString VoiceCloudTool::rawValue() const { return QString::fromUtf16(wire(m_case).name); }
bool VoiceCloudTool::reads() const { return wire(m_case).reads; }
bool VoiceCloudTool::writes() const { return wire(m_case).writes; }

// Two different states must agree: the receipt's own state is "applied", while the state inside
// the output is "requested". The decoded request must also pass its own isValid before it is
// handed out.
std::optional<VoiceCloudNavigation> VoiceCloudToolReceipt::navigation() const {
    if (name != u"navigate_app" || !applied()) return std::nullopt;
    const auto o = outputObject(output);
    if (!o) return std::nullopt;
    // The record readers throw on a missing or mistyped field; catching that here turns a
    // malformed output into "no navigation".
    try {
        if (record::string(*o, u"state"_s) != u"requested") return std::nullopt;
        const VoiceCloudNavigation request = VoiceCloudNavigation::fromJson(record::object(*o, u"navigation"_s));
        if (!request.isValid()) return std::nullopt;
        return request;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Permission needs an applied receipt of this very tool, "permitted" set to true, and
// "clientExecution" repeating the tool's name. A missing or mistyped field throws inside the try
// and counts as a refusal.
bool VoiceCloudToolReceipt::permitsNativeHistory() const {
    if (name != u"inspect_talk_history" || !applied()) return false;
    const auto o = outputObject(output);
    if (!o) return false;
    try {
        const QString execution = record::string(*o, u"clientExecution"_s);
        return record::boolean(*o, u"permitted"_s) && execution == u"inspect_talk_history";
    } catch (const DecodingError&) {
        return false;
    }
}

std::vector<VoiceCloudToolReceipt::NoteReference> VoiceCloudToolReceipt::notes() const {
    std::vector<NoteReference> out;
    const auto o = outputObject(output);
    if (!o) return out;
    // The result follows this key order, not the order in the output, with at most one note per
    // key. A note named under two keys appears twice. The receipt's state is not consulted here.
    for (const QString& key : {u"created"_s, u"updated"_s, u"restored"_s, u"trashed"_s}) {
        const QJsonValue value = o->value(key);
        if (!value.isObject()) continue;
        const QJsonObject note = value.toObject();
        const QJsonValue id = note.value(u"id"_s);
        // A note without a usable id is skipped alone; the notes under the other keys are still
        // collected.
        if (!id.isString() || !lowerCaseUuid().matches(id.toString())) continue;
        const QJsonValue titleValue = note.value(u"title"_s);
        QString title = titleValue.isString() ? boundedTitle(titleValue.toString()) : QString();
        // Covers a missing title, one that is not a string, and one that was only white space
        // before trimming.
        if (title.isEmpty()) title = u"Untitled"_s;
        const QJsonValue revision = note.value(u"revision"_s);
        out.push_back({id.toString(), title, json::isInteger(revision) ? std::optional(revision.toInteger()) : std::nullopt,
                       key == u"created"});
    }
    return out;
}

// The code is required, but a missing or non-string message becomes an empty string, so the error
// is still reported.
std::optional<std::pair<QString, QString>> VoiceCloudToolReceipt::reportedError() const {
    const auto o = outputObject(output);
    if (!o) return std::nullopt;
    const QJsonValue error = o->value(u"error"_s);
    if (!error.isObject()) return std::nullopt;
    const QJsonValue code = error.toObject().value(u"code"_s);
    if (!code.isString()) return std::nullopt;
    const QJsonValue message = error.toObject().value(u"message"_s);
    return std::pair(code.toString(), message.isString() ? message.toString() : QString());
}

std::optional<QString> VoiceCloudToolReceipt::reportedErrorLimit() const {
    const auto o = outputObject(output);
    if (!o) return std::nullopt;
    // toObject() gives an empty object for a missing or non-object "error", so the chain ends in
    // an undefined value and the string test below handles that too. The limit is found even when
    // the error has no code.
    const QJsonValue limit = o->value(u"error"_s).toObject().value(u"limit"_s);
    if (!limit.isString()) return std::nullopt;
    return limit.toString();
}

bool VoiceCloudToolReceipt::interrupted() const {
    const auto error = reportedError();
    return !applied() && error && error->first == u"tool_call_interrupted";
}

// Only the key's presence counts: {"unchanged": null} answers true, although unchangedTitle then
// finds no title.
bool VoiceCloudToolReceipt::unchanged() const {
    if (!applied()) return false;
    const auto o = outputObject(output);
    return o && o->contains(u"unchanged"_s);
}

std::optional<QString> VoiceCloudToolReceipt::unchangedTitle() const {
    const auto o = outputObject(output);
    if (!o) return std::nullopt;
    const QJsonValue title = o->value(u"unchanged"_s).toObject().value(u"title"_s);
    if (!title.isString()) return std::nullopt;
    QString bounded = boundedTitle(title.toString());
    // A blank title gives nullopt here, whereas notes() substitutes "Untitled".
    if (bounded.isEmpty()) return std::nullopt;
    return bounded;
}

VoiceCloudToolReceipt VoiceCloudToolReceipt::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"receipt"_s);
    VoiceCloudToolReceipt r;
    r.callId = record::string(o, u"callId"_s);
    r.name = record::string(o, u"name"_s);
    r.state = record::string(o, u"state"_s);
    r.output = record::string(o, u"output"_s);
    r.replayed = record::boolean(o, u"replayed"_s);
    // Only the session is read leniently, so a bad hold does not cost the caller the rest of the
    // receipt. The fields above are outside the try, and their DecodingError reaches the caller.
    try {
        r.session = realtime::optionalRecord<VoiceCloudSessionHold>(o, u"session"_s, VoiceCloudSessionHold::fromJson);
    } catch (const DecodingError&) {
        r.session.reset();
    }
    return r;
}

VoiceCloudToolCallListing VoiceCloudToolCallListing::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"listing"_s);
    VoiceCloudToolCallListing listing;
    // Unlike the hold in a receipt, the session is required here, and a failure to read it ends
    // the decoding of the listing.
    listing.session = VoiceCloudSession::fromJson(record::object(o, u"session"_s));
    listing.toolCalls = record::list<Entry>(o, u"toolCalls"_s, [](const QJsonValue& item) {
        const QJsonObject e = record::object(item, u"toolCalls"_s);
        Entry entry;
        entry.callId = record::string(e, u"callId"_s);
        entry.sessionId = record::optionalString(e, u"sessionId"_s);
        entry.name = record::string(e, u"name"_s);
        entry.state = record::string(e, u"state"_s);
        entry.createdAt = record::string(e, u"createdAt"_s);
        entry.notes = record::list<Entry::NoteRow>(e, u"notes"_s, [](const QJsonValue& row) {
            const QJsonObject n = record::object(row, u"notes"_s);
            return Entry::NoteRow{record::string(n, u"noteId"_s), record::boolean(n, u"created"_s),
                                  record::integer(n, u"revision"_s)};
        });
        entry.undoneBy = record::optionalString(e, u"undoneBy"_s);
        entry.canUndo = record::boolean(e, u"canUndo"_s);
        return entry;
    });
    return listing;
}

} // namespace vellora
