/*
 * Works out from a tool call's JSON arguments which note, labels or query the call concerns. read
 * parses the arguments, asks the title lookup about the note id, and then fills only the fields
 * that suit the tool. Strings pass through clip, which reduces them to a single short line.
 * Unusable input leaves fields empty instead of raising an error, and two subjects compare equal
 * when their texts are canonically equivalent.
 */
#include "VelloraProduct/Models/Talk/TalkToolSubject.h"

#include "VelloraProduct/Models/Talk/TalkGraphemes.h"
#include "VelloraProduct/Models/Talk/TalkTranscriptText.h"

#include "VelloraSupport/DecodingError.h"
#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/Utf8.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <algorithm>
#include <initializer_list>

namespace vellora {
namespace {

// Counted in grapheme clusters, not UTF-16 units, and including the ellipsis of a shortened line.
constexpr qsizetype maximumCharacters = 60;

// A character (a grapheme cluster) that begins with a line break.
bool isNewline(QStringView character) { return utf8::isLineBreak(char32_t(character.toUcs4().value(0))); }

// A space separator or a horizontal tab, alone in its cluster.
bool isTrimmable(QStringView character) {
    // A space that carries a combining mark has two scalars, so it counts as text and is kept.
    const QList<uint> scalars = character.toUcs4();
    return scalars.size() == 1 && (scalars.front() == '\t' || QChar::category(scalars.front()) == QChar::Separator_Space);
}

// Two missing texts are equal, one missing is not. A precomposed é equals an e followed by a
// combining accent.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || utf8::canonicallyEqual(*a, *b);
}

using Keys = std::initializer_list<const char*>;

// The order of the keys is their precedence. A value that is not a string, or that clips to
// nothing, passes the turn to the next key: {"id": 7, "noteId": "n1"} gives n1.
std::optional<QString> text(const QJsonObject& arguments, Keys keys) {
    for (const char* key : keys) {
        const QJsonValue value = arguments.value(QLatin1String(key));
        if (value.isString())
            if (auto clipped = TalkToolSubject::clip(value.toString())) return clipped;
    }
    return std::nullopt;
}

// The first key that holds an array ends the search, even when no element is usable: {"labels":
// [], "label": "Work"} gives an empty list. A lone string counts as a list of one, so {"label":
// "Work"} gives Work.
std::vector<QString> list(const QJsonObject& arguments, Keys keys) {
    for (const char* key : keys) {
        const QJsonValue value = arguments.value(QLatin1String(key));
        if (value.isArray()) {
            std::vector<QString> names;
            for (const QJsonValue& element : value.toArray())
                if (element.isString())
                    if (auto clipped = TalkToolSubject::clip(element.toString())) names.push_back(*clipped);
            return names;
        }
        if (value.isString())
            if (auto clipped = TalkToolSubject::clip(value.toString())) return {*clipped};
    }
    return {};
}

bool keepsNoteID(VoiceCloudTool::Case tool) {
    using enum VoiceCloudTool::Case;
    switch (tool) {
    case readNote:
    case appendNote:
    case updateNote:
    case renameNote:
    case addLabels:
    case removeLabels:
    case trashNote:
    case restoreNote:
    case pinNote:
    case inspectNote:
    case editNote:
    case navigateApp:
        return true;
    // A tool not listed above gets no note id, and a newly added one lands here unnoticed.
    default:
        return false;
    }
}

} // namespace

std::optional<QString> TalkToolSubject::clip(QStringView text) {
    // The views below point into this string, so it must live until the result has been copied
    // out.
    const QString normalized = TalkTranscriptText::normalized(text);
    const std::vector<QStringView> all = TalkGraphemes::all(normalized);
    // Picks the first line that has content: leading breaks are skipped and the text stops at the
    // next break, so "\n\nPlan\nB" gives "Plan".
    auto begin = std::find_if_not(all.begin(), all.end(), isNewline);
    auto end = std::find_if(begin, all.end(), isNewline);
    if (begin == end) return std::nullopt;
    const auto count = end - begin;
    // The clusters lie side by side in the normalized text, so one view from the first start to
    // the last end covers the line. Exactly 60 characters pass uncut and untrimmed.
    if (count <= maximumCharacters) return QStringView(begin->data(), (end - 1)->data() + (end - 1)->size()).toString();
    // Leaves room for the ellipsis: a line of 61 characters keeps 59 and ends at 60. Trimming
    // follows the cut, so no blank stands before the ellipsis and the result can be shorter.
    end = begin + (maximumCharacters - 1);
    while (begin != end && isTrimmable(*begin)) ++begin;
    while (begin != end && isTrimmable(*(end - 1))) --end;
    // If the kept part was all blanks, nothing remains to point at and the result is the ellipsis
    // alone.
    QString line = begin == end ? QString() : QStringView(begin->data(), (end - 1)->data() + (end - 1)->size()).toString();
    return line + QChar(0x2026);
}

TalkToolSubject TalkToolSubject::read(const std::optional<VoiceCloudTool>& tool, const QByteArray& arguments,
                                      const TitleLookup& title) {
    TalkToolSubject subject;
    if (!tool) return subject;
    QJsonObject object;
    try {
        const QJsonValue parsed = record::parse(arguments);
        // Valid JSON that is not an object ends like malformed JSON, with an empty subject.
        if (!parsed.isObject()) return subject;
        object = parsed.toObject();
    } catch (const DecodingError&) {
        return subject;
    }
    const std::optional<QString> candidate = text(object, {"id", "noteId", "note_id"});
    // The lookup may be an empty function, which would throw if called, so it is tested first.
    const std::optional<QString> found = candidate && title ? title(*candidate) : std::nullopt;
    const std::optional<QString> knownTitle = found ? clip(*found) : std::nullopt;

    using enum VoiceCloudTool::Case;
    // There is no default branch, so a new tool needs its own case here to fill anything but the
    // note id.
    switch (tool->value()) {
    case listNotes:
    case undoChange:
    case listLabels:
    case listTrash:
    case inspectTalkHistory:
        break;
    case searchNotes:
        subject.query = text(object, {"query"});
        break;
    case createNote:
        subject.noteTitle = text(object, {"title"});
        subject.labels = list(object, {"labels", "label"});
        break;
    case readNote:
    case appendNote:
    case updateNote:
    case trashNote:
    case restoreNote:
    case inspectNote:
    case editNote:
        subject.noteTitle = knownTitle;
        break;
    case renameNote:
        // The note's present title comes from the lookup, because the title in the arguments is
        // the new one.
        subject.noteTitle = knownTitle;
        subject.newTitle = text(object, {"title", "newTitle", "new_title", "name"});
        break;
    case addLabels:
    case removeLabels:
        subject.noteTitle = knownTitle;
        subject.labels = list(object, {"labels", "label"});
        break;
    case renameLabel:
        // The specific keys come before the loose ones: {"from": "Work", "name": "Job"} takes Work
        // as the old label.
        subject.label = text(object, {"from", "label", "old", "name", "oldName", "old_name"});
        subject.newLabel = text(object, {"to", "newLabel", "new_label", "newName", "new_name", "new"});
        break;
    case deleteLabel:
        subject.label = text(object, {"label", "name"});
        break;
    case pinNote: {
        subject.noteTitle = knownTitle;
        // Only a JSON boolean says which way; a string or number does not.
        const QJsonValue pinned = object.value(QLatin1String("pinned"));
        if (pinned.isBool()) subject.pinned = pinned.toBool();
        break;
    }
    case navigateApp:
        subject.noteTitle = knownTitle;
        subject.label = text(object, {"label"});
        // The destination shares the query field, as this tool has no search text of its own.
        subject.query = text(object, {"destination"});
        break;
    }
    // The id is kept only if the lookup knew the note. It tests found, not knownTitle, so a note
    // whose title clips to nothing still keeps its id.
    if (found && keepsNoteID(tool->value())) subject.noteID = candidate;
    return subject;
}

// Labels are compared in order, so the same labels in another order make a different subject.
bool operator==(const TalkToolSubject& a, const TalkToolSubject& b) {
    return sameText(a.noteTitle, b.noteTitle) && sameText(a.newTitle, b.newTitle)
           && std::ranges::equal(a.labels, b.labels,
                                 [](const QString& x, const QString& y) { return utf8::canonicallyEqual(x, y); })
           && sameText(a.label, b.label) && sameText(a.newLabel, b.newLabel) && sameText(a.query, b.query) && a.pinned == b.pinned
           && sameText(a.noteID, b.noteID);
}

} // namespace vellora
