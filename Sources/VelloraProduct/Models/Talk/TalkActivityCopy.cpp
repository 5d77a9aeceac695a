/*
 * Builds the sentences that describe a tool call to the user: under way, done, unchanged, failed,
 * interrupted or unanswered, plus the reason for a failure. Each builder switches on the tool and
 * fills in titles and labels from the TalkToolSubject; done also takes the receipt's notes and
 * prefers their titles. A missing title or label is replaced by a general phrase, so a sentence
 * stays complete with an empty subject. interrupted and unanswered reuse the text of running, so a
 * change to its wording shows up in them as well. The functions keep no state apart from the
 * constant table inside reason.
 */
#include "VelloraProduct/Models/Talk/TalkActivityCopy.h"

#include <unicode/ustring.h>

#include <QHash>
#include <QStringList>

namespace vellora {
namespace {

using enum VoiceCloudTool::Case;

// Both appended by running and removed by withoutEllipsis, so the two must go on using the same
// constant.
const QString ellipsis = QStringLiteral("\u2026");

QString quoted(const QString& text) { return u'\u201C' + text + u'\u201D'; }

std::optional<QString> quotedTitle(const TalkToolSubject& subject) {
    if (!subject.noteTitle) return std::nullopt;
    return quoted(*subject.noteTitle);
}

// The fallback is inserted without quotation marks, so it must read as a phrase within the
// sentence, such as "a note" or "The note".
QString notePhrase(const TalkToolSubject& subject, const QString& fallback) { return quotedTitle(subject).value_or(fallback); }

QString singleLabel(const TalkToolSubject& subject, const QString& fallback) {
    return subject.label ? u"the label " + *subject.label : fallback;
}

// Only a value equal to false selects the unpin wording; anything else reads as pinning.
bool unpinning(const TalkToolSubject& subject) { return subject.pinned == false; }

// The receipt's note titles, shortened; empty ones left out.
QStringList receiptNames(const TalkActivityCopy::ReceiptNotes& notes) {
    QStringList names;
    for (const auto& note : notes)
        if (auto name = TalkToolSubject::clip(note.title)) names.append(*name);
    return names;
}

// Receipt titles come first, and the subject's title is used only if they yield none. Two notes A
// and B give “A”, “B”. With no title at all the result is nullopt, which lets done leave out a
// whole phrase.
std::optional<QString> noteList(const TalkToolSubject& subject, const TalkActivityCopy::ReceiptNotes& notes) {
    QStringList names = receiptNames(notes);
    if (names.isEmpty() && subject.noteTitle) names.append(*subject.noteTitle);
    if (names.isEmpty()) return std::nullopt;
    QStringList quotedNames;
    for (const QString& name : names) quotedNames.append(quoted(name));
    return quotedNames.join(u", ");
}

// The first receipt title counts as the new name, ahead of the one that was requested. From “Plan”
// to “Trip” gives: Renamed “Plan” to “Trip”. If the old title is unknown or equals the new one,
// only the new name is shown, which avoids a sentence like “Trip” to “Trip”.
QString renamed(const TalkToolSubject& subject, const TalkActivityCopy::ReceiptNotes& notes) {
    const QStringList names = receiptNames(notes);
    const std::optional<QString> newName = names.isEmpty() ? subject.newTitle : std::optional(names.front());
    if (!newName) return QStringLiteral("Renamed a note");
    if (!subject.noteTitle || *subject.noteTitle == *newName) return u"Renamed " + quoted(*newName);
    return u"Renamed " + quoted(*subject.noteTitle) + u" to " + quoted(*newName);
}

QString withoutEllipsis(QString text) {
    if (text.endsWith(ellipsis)) text.chop(ellipsis.size());
    return text;
}

QString lowerCased(const QString& text) {
    // Lower-casing can lengthen text, as İ becomes i plus a combining dot, so the buffer has room
    // to spare: 10 units of input get 34. It is cut to the length ICU reports afterwards.
    QString result(text.size() * 3 + 4, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()),
                                        reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), "", &status);
    // If ICU reports an error the buffer is not used, and Qt's own conversion answers instead.
    if (U_FAILURE(status)) return text.toLower();
    result.truncate(length);
    return result;
}

} // namespace

// One name gives "the label Work"; three give "the labels Work, Home and Trips". An empty list
// gives nullopt, so each caller can choose a fallback that suits its sentence.
std::optional<QString> TalkActivityCopy::labels(const std::vector<QString>& names) {
    if (names.empty()) return std::nullopt;
    if (names.size() == 1) return u"the label " + names.front();
    // At least two names are left here, so leading has at least one entry and the final "and"
    // always joins something.
    QStringList leading(names.begin(), names.end() - 1);
    return u"the labels " + leading.join(u", ") + u" and " + names.back();
}

// The most specific target wins: a note title, then a label, then the two known page names in
// query. Any other query falls back to "the page", so its raw text is not shown.
QString TalkActivityCopy::navigationTarget(const TalkToolSubject& subject) {
    if (auto title = quotedTitle(subject)) return *title;
    if (subject.label) return u"the label " + *subject.label;
    if (subject.query == u"sessions") return QStringLiteral("Sessions");
    if (subject.query == u"notes") return QStringLiteral("Notes");
    return QStringLiteral("the page");
}

// The cases leave out the ellipsis because it is added once at the end. A new case must do the
// same, or interrupted and unanswered would keep one of two ellipses.
QString TalkActivityCopy::running(const Tool& tool, const TalkToolSubject& subject) {
    if (!tool) return u"Working on your notes" + ellipsis;
    const QString note = notePhrase(subject, QStringLiteral("a note"));
    const QString labelList = labels(subject.labels).value_or(QStringLiteral("labels"));
    QString text;
    switch (tool->value()) {
    case listNotes:
        text = QStringLiteral("Looking through your notes");
        break;
    case searchNotes:
        text = subject.query ? u"Searching your notes for " + quoted(*subject.query) : QStringLiteral("Searching your notes");
        break;
    case readNote:
        text = u"Reading " + note;
        break;
    case createNote:
        text = u"Writing " + note;
        break;
    case appendNote:
        text = u"Adding to " + note;
        break;
    case updateNote:
        text = u"Updating " + note;
        break;
    case undoChange:
        text = QStringLiteral("Undoing a change");
        break;
    case renameNote:
        text = u"Renaming " + note;
        break;
    case addLabels:
        text = u"Adding " + labelList;
        break;
    case removeLabels:
        text = u"Removing " + labelList;
        break;
    case listLabels:
        text = QStringLiteral("Checking your labels");
        break;
    case trashNote:
        text = u"Moving " + note + u" to Trash";
        break;
    case restoreNote:
        // Trash is named only when the title is unknown: "Restoring “Plan”" as against "Restoring
        // a note from Trash".
        text = u"Restoring " + notePhrase(subject, QStringLiteral("a note from Trash"));
        break;
    case listTrash:
        text = QStringLiteral("Looking in Trash");
        break;
    case renameLabel:
        text = u"Renaming " + singleLabel(subject, QStringLiteral("a label"));
        break;
    case deleteLabel:
        text = u"Deleting " + singleLabel(subject, QStringLiteral("a label"));
        break;
    case pinNote:
        text = (unpinning(subject) ? u"Unpinning " : u"Pinning ") + note;
        break;
    case inspectNote:
        text = u"Inspecting " + note;
        break;
    case editNote:
        text = u"Editing " + note;
        break;
    case navigateApp:
        text = u"Opening " + navigationTarget(subject);
        break;
    case inspectTalkHistory:
        text = QStringLiteral("Looking back through this conversation");
        break;
    }
    return text + ellipsis;
}

// Keeps both list and named: named always has words to show, while list stays empty when no title
// is known, so that the label sentences can drop their ending.
QString TalkActivityCopy::done(const Tool& tool, const TalkToolSubject& subject, const ReceiptNotes& notes) {
    if (!tool) return QStringLiteral("Worked on your notes");
    const std::optional<QString> list = noteList(subject, notes);
    const QString named = list.value_or(QStringLiteral("a note"));
    const QString labelList = labels(subject.labels).value_or(QStringLiteral("labels"));
    switch (tool->value()) {
    case listNotes:
        return QStringLiteral("Looked through your notes");
    case searchNotes:
        return subject.query ? u"Searched your notes for " + quoted(*subject.query) : QStringLiteral("Searched your notes");
    case readNote:
        return u"Read " + named;
    case createNote:
        return u"Created " + named;
    case appendNote:
        return u"Added to " + named;
    case updateNote:
        return u"Updated " + named;
    case undoChange:
        return QStringLiteral("Undid a change");
    case renameNote:
        return renamed(subject, notes);
    case addLabels:
        // With a title this reads "Added the label Work to “Plan”"; without one it stops after the
        // label instead of ending in "to a note".
        return u"Added " + labelList + (list ? u" to " + *list : QString());
    case removeLabels:
        return u"Removed " + labelList + (list ? u" from " + *list : QString());
    case listLabels:
        return QStringLiteral("Checked your labels");
    case trashNote:
        return u"Moved " + named + u" to Trash";
    case restoreNote:
        return u"Restored " + named + u" from Trash";
    case listTrash:
        return QStringLiteral("Looked in Trash");
    case renameLabel:
        // The new name is added only when the old one is known too; otherwise the sentence is just
        // "Renamed a label".
        return u"Renamed " + singleLabel(subject, QStringLiteral("a label"))
               + (subject.label && subject.newLabel ? u" to " + *subject.newLabel : QString());
    case deleteLabel:
        return u"Deleted " + singleLabel(subject, QStringLiteral("a label"));
    case pinNote:
        return (unpinning(subject) ? u"Unpinned " : u"Pinned ") + named;
    case inspectNote:
        return u"Inspected " + named;
    case editNote:
        return u"Edited " + named;
    case navigateApp:
        return u"Opened " + navigationTarget(subject);
    case inspectTalkHistory:
        return QStringLiteral("Read earlier conversation text");
    }
    // Reached when the value matches no case above, since an enum variable can hold a value
    // without an enumerator.
    return QStringLiteral("Worked on your notes");
}

// For calls that were applied but altered nothing. The fallback "The note" is capitalised because
// it opens the sentence here, unlike in the other builders.
QString TalkActivityCopy::unchanged(const Tool& tool, const TalkToolSubject& subject) {
    const QString note = notePhrase(subject, QStringLiteral("The note"));
    const QString labelList = labels(subject.labels).value_or(QStringLiteral("those labels"));
    const QString neededNoChange =
        subject.noteTitle ? quoted(*subject.noteTitle) + u" needed no change" : QStringLiteral("Nothing needed changing");
    if (!tool) return neededNoChange;
    switch (tool->value()) {
    case renameNote:
        return note + u" already has that title";
    case addLabels:
        return note + u" already has " + labelList;
    case removeLabels:
        return note + u" doesn\u2019t have " + labelList;
    case renameLabel:
        return subject.label ? u"The label " + *subject.label + u" already has that name"
                             : QStringLiteral("The label already has that name");
    case pinNote:
        // Here the flag tells what was asked for, so an unpin that changed nothing means the note
        // was not pinned to begin with.
        if (unpinning(subject)) return note + u" isn\u2019t pinned";
        return subject.noteTitle ? u"Already pinned " + quoted(*subject.noteTitle) : QStringLiteral("Already pinned");
    // Tools without a sentence of their own share the general one, with the title if it is known:
    // “Plan” needed no change.
    default:
        return neededNoChange;
    }
}

// Uses the subject alone, as it is given no receipt notes: the text names what was asked for. The
// cause is not part of it; reason words that separately.
QString TalkActivityCopy::failed(const Tool& tool, const TalkToolSubject& subject) {
    if (!tool) return QStringLiteral("Couldn\u2019t do that");
    const QString note = notePhrase(subject, QStringLiteral("the note"));
    const QString labelList = labels(subject.labels).value_or(QStringLiteral("the labels"));
    const QString couldnt = QStringLiteral("Couldn\u2019t ");
    switch (tool->value()) {
    case listNotes:
        return couldnt + u"look through your notes";
    case searchNotes:
        return couldnt + u"search your notes";
    case readNote:
        return couldnt + u"read " + note;
    case createNote:
        return couldnt + u"create " + note;
    case appendNote:
        return couldnt + u"add to " + note;
    case updateNote:
        return couldnt + u"update " + note;
    case undoChange:
        return couldnt + u"undo the change";
    case renameNote:
        return couldnt + u"rename " + note;
    case addLabels:
        return couldnt + u"add " + labelList;
    case removeLabels:
        return couldnt + u"remove " + labelList;
    case listLabels:
        return couldnt + u"check your labels";
    case trashNote:
        return couldnt + u"move " + note + u" to Trash";
    case restoreNote:
        return couldnt + u"restore " + note;
    case listTrash:
        return couldnt + u"look in Trash";
    case renameLabel:
        return couldnt + u"rename " + singleLabel(subject, QStringLiteral("the label"));
    case deleteLabel:
        return couldnt + u"delete " + singleLabel(subject, QStringLiteral("the label"));
    case pinNote:
        return couldnt + (unpinning(subject) ? u"unpin " : u"pin ") + note;
    case inspectNote:
        return couldnt + u"inspect " + note;
    case editNote:
        return couldnt + u"edit " + note;
    case navigateApp:
        return couldnt + u"open " + navigationTarget(subject);
    case inspectTalkHistory:
        return couldnt + u"read earlier conversation text";
    }
    return QStringLiteral("Couldn\u2019t do that");
}

// Reading “Plan”… becomes "Reading “Plan” was interrupted". The ellipsis has to go first, or it
// would stand in the middle of the sentence.
QString TalkActivityCopy::interrupted(const Tool& tool, const TalkToolSubject& subject) {
    return withoutEllipsis(running(tool, subject)) + u" was interrupted";
}

// Worded as a doubt because the call may have taken effect although no answer came.
QString TalkActivityCopy::unanswered(const Tool& tool, const TalkToolSubject& subject) {
    return withoutEllipsis(running(tool, subject)) + u" may not have gone through";
}

// Picks the sentence for an error code. Codes for a used-up conversation are handled first,
// because their advice also depends on the limit and on phrases in the service's message; all
// others go straight to the table. The message itself is never shown.
QString TalkActivityCopy::reason(const QString& code, const std::optional<QString>& limit,
                                 const std::optional<QString>& message) {
    const QString lowered = message ? lowerCased(*message) : QString();
    // Curly apostrophes are turned into straight ones in a copy, so today’s and today's both
    // match. The test depends on this English phrase appearing in the message, in any letter case.
    const bool timeUsedUp =
        message && lowerCased(QString(*message).replace(u'\u2019', u'\'')).contains(u"today's cloud voice time is used up");
    // This phrase has no apostrophe, so the plain lower-cased text is enough. Without a message
    // that text is empty and the flag stays false.
    const bool addCredits = lowered.contains(u"add credits");

    // Only these two limits end the conversation. With another limit, or none, tool_call_limit
    // falls through to the table and reads as too many requests right now.
    if (code == u"tool_call_limit" && (limit == u"session_calls" || limit == u"session_output")) {
        // Tested before the credits, so a message with both phrases reports the used-up time and
        // does not suggest that buying credits would help.
        if (timeUsedUp)
            return QStringLiteral("This conversation has reached its limit, and today\u2019s cloud voice time is used up.");
        if (addCredits)
            return QStringLiteral("This conversation has reached its limit. Add credits to continue in a new conversation.");
        return QStringLiteral("This conversation has reached its limit. Start a new conversation to continue.");
    }
    // Only the time phrase matters here; a message about adding credits still gets the advice to
    // start a new conversation.
    if (code == u"conversation_limit")
        return timeUsedUp
                   ? QStringLiteral("This conversation\u2019s credits are used up, and today\u2019s cloud voice time is used up.")
                   : QStringLiteral("This conversation\u2019s credits are used up. Start a new conversation to continue.");

    // Built on the first call that gets this far and kept for later ones; C++ guarantees that a
    // local static is initialised only once.
    static const QHash<QString, QString> sentences = [] {
        QHash<QString, QString> table;
        // Stores one sentence under several codes. insert replaces an earlier entry, so a code
        // listed twice would keep the later sentence.
        const auto add = [&table](std::initializer_list<const char*> codes, const QString& sentence) {
            for (const char* code : codes) table.insert(QString::fromLatin1(code), sentence);
        };
        add({"not_found", "note_not_found"}, QStringLiteral("That note wasn\u2019t found."));
        add({"note_in_trash"}, QStringLiteral("That note is in Trash."));
        add({"already_in_trash"}, QStringLiteral("It\u2019s already in Trash."));
        add({"not_in_trash"}, QStringLiteral("It isn\u2019t in Trash."));
        add({"label_not_found"}, QStringLiteral("That label wasn\u2019t found."));
        add({"label_ambiguous"}, QStringLiteral("More than one label matches that name."));
        add({"too_many_labels"}, QStringLiteral("A note can\u2019t have that many labels."));
        add({"too_many_notes"}, QStringLiteral("That label is on too many notes to change by voice. Change it in the app."));
        add({"note_changed", "revision_conflict"}, QStringLiteral("The note changed since it was read."));
        add({"note_too_long"}, QStringLiteral("The note is too long to change by voice. Edit it in the app."));
        add({"tool_call_limit", "tool_budget_exceeded", "rate_limited"},
            QStringLiteral("Too many requests in this conversation right now."));
        add({"insufficient_credits"}, QStringLiteral("Your cloud voice credits are used up. Add credits to continue."));
        add({"tool_call_interrupted"}, QStringLiteral("It may still have finished. Check the note before trying again."));
        add({"change_in_progress"},
            QStringLiteral(
                "That change isn\u2019t recorded yet, so it can\u2019t be undone. It may have been made. Check the note."));
        add({"change_not_recorded"}, QStringLiteral("That change may have been made, but it wasn\u2019t recorded, so it "
                                                    "can\u2019t be undone automatically. Check the note."));
        add({"invalid_tool_input", "invalid_arguments"}, QStringLiteral("The request was incomplete."));
        // The same constant the relay stores as the detail for a tool it does not support, so both
        // routes read alike.
        add({"tool_not_available", "unknown_tool"}, TalkActivityCopy::unsupported);
        add({"already_undone"}, QStringLiteral("That change was already undone."));
        add({"unknown_change", "nothing_to_undo"}, QStringLiteral("There was nothing to undo."));
        add({"session_closed", "voice_cloud_closed"}, QStringLiteral("The conversation had ended."));
        add({"relay_failed"}, QStringLiteral("Vellora couldn\u2019t reach the service."));
        add({"output_too_large"}, QStringLiteral("The result was too large to use."));
        return table;
    }();
    // An unlisted code gets a general sentence, so a new code from the service still produces
    // readable text and the code itself stays hidden.
    return sentences.value(code, QStringLiteral("It didn\u2019t go through."));
}

} // namespace vellora
