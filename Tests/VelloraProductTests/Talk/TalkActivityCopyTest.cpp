/*
 * Pins the exact sentences shown for a tool's activity while it runs, when it finishes, when
 * nothing changed and when it fails, along with the reasons given for failure codes. Most checks
 * are tables: a row carries the input and the expected text, a parameterized fixture makes the
 * call, and the row's name becomes the test's name. The helper functions build subjects and
 * receipts with only the fields a row needs, so an absent field exercises the fallback wording.
 * Comparisons are literal, so curly quotes, apostrophes and the one-character ellipsis matter.
 */
#include "VelloraProduct/Models/Talk/TalkActivityCopy.h"

#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using enum VoiceCloudTool::Case;
using Notes = TalkActivityCopy::ReceiptNotes;

// A subject naming everything a tool may show.
TalkToolSubject full() {
    // The values are positional: note title, new title, labels, label, new label name, query,
    // pinned and note identifier. Several neighbours share a type, so reordering the struct could
    // still compile and put texts in the wrong place. The pinned value stays null here, which the
    // pinNote row relies on to get the pinning wording.
    return {QStringLiteral("Plans"),
            QStringLiteral("Goals"),
            {QStringLiteral("Work"), QStringLiteral("Home")},
            QStringLiteral("Old"),
            QStringLiteral("New"),
            QStringLiteral("May"),
            std::nullopt,
            QStringLiteral("n1")};
}

// Makes one receipt note per title, in the given order. All of them share the identifier "id", so
// rows built with this can only tell notes apart by title.
Notes receipt(std::initializer_list<const char16_t*> titles) {
    Notes notes;
    for (const char16_t* title : titles) notes.push_back({QStringLiteral("id"), QString::fromUtf16(title), std::nullopt, false});
    return notes;
}

// One row holds the four texts of a tool for a single subject. The base part takes the inner
// braces with the row's name, which has to be unique within its suite because it ends up in the
// test name.
struct ToolCase : test::NamedCase {
    // Null stands for a call whose tool is not known; such rows expect the general "Working on
    // your notes…" family of texts.
    std::optional<VoiceCloudTool> tool;
    // The expected texts are plain pointers to string literals, which live for the whole program,
    // so rows can be copied freely. They are turned into QString only when compared.
    const char16_t* running;
    const char16_t* done;
    const char16_t* unchanged;
    const char16_t* failed;
};

// Every tool with the full subject and with the empty one; finished texts
// with a receipt that names no note.
class ToolTextsTest : public testing::TestWithParam<ToolCase> {
protected:
    // The four comparisons are non-fatal, so one wrong text does not hide the others of the same
    // row.
    void check(const TalkToolSubject& subject) const {
        const auto& row = GetParam();
        EXPECT_EQ(TalkActivityCopy::running(row.tool, subject), QString::fromUtf16(row.running));
        // The empty receipt forces the finished text to take its names from the subject. Receipts
        // with notes take precedence over it and have their own table further down.
        EXPECT_EQ(TalkActivityCopy::done(row.tool, subject, {}), QString::fromUtf16(row.done));
        EXPECT_EQ(TalkActivityCopy::unchanged(row.tool, subject), QString::fromUtf16(row.unchanged));
        EXPECT_EQ(TalkActivityCopy::failed(row.tool, subject), QString::fromUtf16(row.failed));
    }
};
// The two fixtures add nothing to their base. They exist because a table is bound to a fixture by
// name, and each needs its own rows and its own subject.
class FullSubjectTest : public ToolTextsTest {};
class EmptySubjectTest : public ToolTextsTest {};

TEST_P(FullSubjectTest, writesEachKindOfText) { check(full()); }

// The empty braces give a subject with no title, labels, query or pin state, so each text has to
// fall back to wording without names.
TEST_P(EmptySubjectTest, writesEachKindOfText) { check({}); }

// The unchanged text defaults to the title with "needed no change", even for tools whose other
// texts name no note, such as listNotes. Renaming, labelling and pinning have their own sentences
// there. Names may also differ between the texts of one row: searchNotes shows the query while
// running and when done but not on failure, and renameNote shows the new title only when done.
INSTANTIATE_TEST_SUITE_P(
    Tools, FullSubjectTest,
    testing::Values(
        ToolCase{{"listNotes"},
                 listNotes,
                 u"Looking through your notes…",
                 u"Looked through your notes",
                 u"“Plans” needed no change",
                 u"Couldn’t look through your notes"},
        ToolCase{{"searchNotes"},
                 searchNotes,
                 u"Searching your notes for “May”…",
                 u"Searched your notes for “May”",
                 u"“Plans” needed no change",
                 u"Couldn’t search your notes"},
        ToolCase{
            {"readNote"}, readNote, u"Reading “Plans”…", u"Read “Plans”", u"“Plans” needed no change", u"Couldn’t read “Plans”"},
        ToolCase{{"createNote"},
                 createNote,
                 u"Writing “Plans”…",
                 u"Created “Plans”",
                 u"“Plans” needed no change",
                 u"Couldn’t create “Plans”"},
        ToolCase{{"appendNote"},
                 appendNote,
                 u"Adding to “Plans”…",
                 u"Added to “Plans”",
                 u"“Plans” needed no change",
                 u"Couldn’t add to “Plans”"},
        ToolCase{{"updateNote"},
                 updateNote,
                 u"Updating “Plans”…",
                 u"Updated “Plans”",
                 u"“Plans” needed no change",
                 u"Couldn’t update “Plans”"},
        ToolCase{{"undoChange"},
                 undoChange,
                 u"Undoing a change…",
                 u"Undid a change",
                 u"“Plans” needed no change",
                 u"Couldn’t undo the change"},
        ToolCase{{"renameNote"},
                 renameNote,
                 u"Renaming “Plans”…",
                 u"Renamed “Plans” to “Goals”",
                 u"“Plans” already has that title",
                 u"Couldn’t rename “Plans”"},
        ToolCase{{"addLabels"},
                 addLabels,
                 u"Adding the labels Work and Home…",
                 u"Added the labels Work and Home to “Plans”",
                 u"“Plans” already has the labels Work and Home",
                 u"Couldn’t add the labels Work and Home"},
        ToolCase{{"removeLabels"},
                 removeLabels,
                 u"Removing the labels Work and Home…",
                 u"Removed the labels Work and Home from “Plans”",
                 u"“Plans” doesn’t have the labels Work and Home",
                 u"Couldn’t remove the labels Work and Home"},
        ToolCase{{"listLabels"},
                 listLabels,
                 u"Checking your labels…",
                 u"Checked your labels",
                 u"“Plans” needed no change",
                 u"Couldn’t check your labels"},
        ToolCase{{"trashNote"},
                 trashNote,
                 u"Moving “Plans” to Trash…",
                 u"Moved “Plans” to Trash",
                 u"“Plans” needed no change",
                 u"Couldn’t move “Plans” to Trash"},
        ToolCase{{"restoreNote"},
                 restoreNote,
                 u"Restoring “Plans”…",
                 u"Restored “Plans” from Trash",
                 u"“Plans” needed no change",
                 u"Couldn’t restore “Plans”"},
        ToolCase{{"listTrash"},
                 listTrash,
                 u"Looking in Trash…",
                 u"Looked in Trash",
                 u"“Plans” needed no change",
                 u"Couldn’t look in Trash"},
        ToolCase{{"renameLabel"},
                 renameLabel,
                 u"Renaming the label Old…",
                 u"Renamed the label Old to New",
                 u"The label Old already has that name",
                 u"Couldn’t rename the label Old"},
        ToolCase{{"deleteLabel"},
                 deleteLabel,
                 u"Deleting the label Old…",
                 u"Deleted the label Old",
                 u"“Plans” needed no change",
                 u"Couldn’t delete the label Old"},
        ToolCase{
            {"pinNote"}, pinNote, u"Pinning “Plans”…", u"Pinned “Plans”", u"Already pinned “Plans”", u"Couldn’t pin “Plans”"},
        ToolCase{{"inspectNote"},
                 inspectNote,
                 u"Inspecting “Plans”…",
                 u"Inspected “Plans”",
                 u"“Plans” needed no change",
                 u"Couldn’t inspect “Plans”"},
        ToolCase{{"editNote"},
                 editNote,
                 u"Editing “Plans”…",
                 u"Edited “Plans”",
                 u"“Plans” needed no change",
                 u"Couldn’t edit “Plans”"},
        ToolCase{{"navigateApp"},
                 navigateApp,
                 u"Opening “Plans”…",
                 u"Opened “Plans”",
                 u"“Plans” needed no change",
                 u"Couldn’t open “Plans”"},
        ToolCase{{"inspectTalkHistory"},
                 inspectTalkHistory,
                 u"Looking back through this conversation…",
                 u"Read earlier conversation text",
                 u"“Plans” needed no change",
                 u"Couldn’t read earlier conversation text"},
        ToolCase{{"noTool"},
                 std::nullopt,
                 u"Working on your notes…",
                 u"Worked on your notes",
                 u"“Plans” needed no change",
                 u"Couldn’t do that"}),
    test::caseName);

// Without names the running and finished texts speak of "a note" or "a label", while the failure
// speaks of "the note" or "the label". The unchanged default becomes "Nothing needed changing".
// Navigation falls back to "the page" in its texts. The pinNoteAbsentPins row shows that a missing
// pin state is worded as pinning, not as unpinning.
INSTANTIATE_TEST_SUITE_P(
    Tools, EmptySubjectTest,
    testing::Values(
        ToolCase{{"searchNotes"},
                 searchNotes,
                 u"Searching your notes…",
                 u"Searched your notes",
                 u"Nothing needed changing",
                 u"Couldn’t search your notes"},
        ToolCase{
            {"readNote"}, readNote, u"Reading a note…", u"Read a note", u"Nothing needed changing", u"Couldn’t read the note"},
        ToolCase{{"renameNote"},
                 renameNote,
                 u"Renaming a note…",
                 u"Renamed a note",
                 u"The note already has that title",
                 u"Couldn’t rename the note"},
        ToolCase{{"addLabels"},
                 addLabels,
                 u"Adding labels…",
                 u"Added labels",
                 u"The note already has those labels",
                 u"Couldn’t add the labels"},
        ToolCase{{"removeLabels"},
                 removeLabels,
                 u"Removing labels…",
                 u"Removed labels",
                 u"The note doesn’t have those labels",
                 u"Couldn’t remove the labels"},
        ToolCase{{"restoreNote"},
                 restoreNote,
                 u"Restoring a note from Trash…",
                 u"Restored a note from Trash",
                 u"Nothing needed changing",
                 u"Couldn’t restore the note"},
        ToolCase{{"renameLabel"},
                 renameLabel,
                 u"Renaming a label…",
                 u"Renamed a label",
                 u"The label already has that name",
                 u"Couldn’t rename the label"},
        ToolCase{{"deleteLabel"},
                 deleteLabel,
                 u"Deleting a label…",
                 u"Deleted a label",
                 u"Nothing needed changing",
                 u"Couldn’t delete the label"},
        ToolCase{
            {"pinNoteAbsentPins"}, pinNote, u"Pinning a note…", u"Pinned a note", u"Already pinned", u"Couldn’t pin the note"},
        ToolCase{{"navigateApp"},
                 navigateApp,
                 u"Opening the page…",
                 u"Opened the page",
                 u"Nothing needed changing",
                 u"Couldn’t open the page"},
        ToolCase{{"noTool"},
                 std::nullopt,
                 u"Working on your notes…",
                 u"Worked on your notes",
                 u"Nothing needed changing",
                 u"Couldn’t do that"}),
    test::caseName);

TEST(TalkActivityCopyTest, unpinningTexts) {
    TalkToolSubject subject = full();
    // Only an explicit false selects the unpinning texts. Null, which full() leaves here, means
    // pinning, so the two must not be treated as the same value.
    subject.pinned = false;
    EXPECT_EQ(TalkActivityCopy::running(pinNote, subject), u"Unpinning “Plans”…");
    EXPECT_EQ(TalkActivityCopy::done(pinNote, subject, {}), u"Unpinned “Plans”");
    EXPECT_EQ(TalkActivityCopy::unchanged(pinNote, subject), u"“Plans” isn’t pinned");
    EXPECT_EQ(TalkActivityCopy::failed(pinNote, subject), u"Couldn’t unpin “Plans”");
}

TEST(TalkActivityCopyTest, labelListPhrases) {
    // An empty list gives null, not an empty phrase, which lets a caller tell that there is
    // nothing to name and use wording such as "Adding labels…".
    EXPECT_EQ(TalkActivityCopy::labels({}), std::nullopt);
    EXPECT_EQ(TalkActivityCopy::labels({QStringLiteral("Work")}), u"the label Work");
    EXPECT_EQ(TalkActivityCopy::labels({QStringLiteral("Work"), QStringLiteral("Home")}), u"the labels Work and Home");
    // One label takes the singular "the label". From three on, commas separate the labels except
    // before the last, which is joined by "and" with no comma in front of it.
    EXPECT_EQ(TalkActivityCopy::labels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              u"the labels A, B and C");
}

// A row pairs a subject with the phrase that names where navigation leads; the tool texts put this
// phrase after "Opening", "Opened" and "Couldn’t open".
struct TargetCase : test::NamedCase {
    TalkToolSubject subject;
    const char16_t* expected;
};

class NavigationTargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(NavigationTargetTest, picksTitleLabelThenPage) {
    EXPECT_EQ(TalkActivityCopy::navigationTarget(GetParam().subject), QString::fromUtf16(GetParam().expected));
}

// Sets the query alone, so neither a title nor a label can win over the page name it carries.
TalkToolSubject destination(const char* query) {
    TalkToolSubject subject;
    subject.query = QString::fromUtf8(query);
    return subject;
}

// The first name present wins. The full subject has both the title Plans and the label Old, and
// gives the title; the second row has the label Work and the query "notes", and gives the label. A
// query counts only when it is exactly "sessions" or "notes" in lower case, so "Sessions" and
// "settings" both end as "the page".
INSTANTIATE_TEST_SUITE_P(Cases, NavigationTargetTest,
                         testing::Values(TargetCase{{"titleBeforeLabel"}, full(), u"“Plans”"},
                                         TargetCase{{"label"},
                                                    {{}, {}, {}, QStringLiteral("Work"), {}, QStringLiteral("notes"), {}, {}},
                                                    u"the label Work"},
                                         TargetCase{{"sessions"}, destination("sessions"), u"Sessions"},
                                         TargetCase{{"notes"}, destination("notes"), u"Notes"},
                                         TargetCase{{"capitalSessions"}, destination("Sessions"), u"the page"},
                                         TargetCase{{"settings"}, destination("settings"), u"the page"}),
                         test::caseName);

// Unlike the rows above, this one always has a tool, and its expected text is a QString because
// some rows assemble long titles at run time.
struct DoneCase : test::NamedCase {
    VoiceCloudTool tool;
    TalkToolSubject subject;
    // Notes named by the receipt; an empty list makes the text fall back to the subject.
    Notes notes;
    QString expected;
};

class DoneWithReceiptTest : public testing::TestWithParam<DoneCase> {};

TEST_P(DoneWithReceiptTest, namesTheReceiptNotes) {
    const auto& row = GetParam();
    EXPECT_EQ(TalkActivityCopy::done(row.tool, row.subject, row.notes), row.expected);
}

// The arguments are the title before the rename and the title asked for. Either may be null, to
// show which of the two the finished text can do without.
TalkToolSubject renaming(std::optional<QString> old, std::optional<QString> requested) {
    TalkToolSubject subject;
    subject.noteTitle = old;
    subject.newTitle = requested;
    return subject;
}

// Gives a subject with one label and no note title, so a note can be named only through the
// receipt.
TalkToolSubject labelled(const char* label) {
    TalkToolSubject subject;
    subject.labels = {QString::fromUtf8(label)};
    return subject;
}

// Receipt titles replace the subject's, and blank ones are skipped. A title of 60 characters stays
// whole; the one of 58 + 1 + 21 = 80 is cut, and the blank at the cut is dropped, leaving 58
// letters and the ellipsis. A rename takes its new title from the receipt before the requested
// one, so Goals beats Other. It leaves out "to" when both titles are equal, and names no note when
// only the old title is known. Quotes already in a title are kept inside the added ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoneWithReceiptTest,
    testing::Values(DoneCase{{"twoNotes"}, readNote, {}, receipt({u"Plans", u"Ideas"}), QStringLiteral("Read “Plans”, “Ideas”")},
                    DoneCase{{"blankTitleLeftOut"}, readNote, {}, receipt({u" \n ", u"Ideas"}), QStringLiteral("Read “Ideas”")},
                    DoneCase{{"receiptBeforeSubject"}, readNote, full(), receipt({u"Ideas"}), QStringLiteral("Read “Ideas”")},
                    DoneCase{{"longTitleClipped"},
                             createNote,
                             {},
                             {{QStringLiteral("id"), QString(58, u'a') + u' ' + QString(21, u'b'), std::nullopt, false}},
                             u"Created “" + QString(58, u'a') + u"…”"},
                    DoneCase{{"sixtyCharacterTitleWhole"},
                             createNote,
                             {},
                             {{QStringLiteral("id"), QString(60, u'a'), std::nullopt, false}},
                             u"Created “" + QString(60, u'a') + u"”"},
                    DoneCase{{"labelWithoutNote"}, addLabels, labelled("Work"), {}, QStringLiteral("Added the label Work")},
                    DoneCase{{"labelToReceiptNote"},
                             addLabels,
                             labelled("Work"),
                             receipt({u"Plans"}),
                             QStringLiteral("Added the label Work to “Plans”")},
                    DoneCase{{"renameSameName"},
                             renameNote,
                             renaming(QStringLiteral("Plans"), std::nullopt),
                             receipt({u"Plans"}),
                             QStringLiteral("Renamed “Plans”")},
                    DoneCase{{"renameFromReceipt"},
                             renameNote,
                             renaming(QStringLiteral("Plans"), QStringLiteral("Other")),
                             receipt({u"Goals"}),
                             QStringLiteral("Renamed “Plans” to “Goals”")},
                    DoneCase{{"renameNoNewName"},
                             renameNote,
                             renaming(QStringLiteral("Plans"), std::nullopt),
                             {},
                             QStringLiteral("Renamed a note")},
                    DoneCase{{"renameNoOldName"},
                             renameNote,
                             renaming(std::nullopt, QStringLiteral("Goals")),
                             {},
                             QStringLiteral("Renamed “Goals”")},
                    DoneCase{{"renameLabelWithoutNewName"},
                             renameLabel,
                             {{}, {}, {}, QStringLiteral("Old"), {}, {}, {}, {}},
                             {},
                             QStringLiteral("Renamed the label Old")},
                    DoneCase{{"quotedTitleQuotedAgain"},
                             trashNote,
                             {QStringLiteral("“Q”"), {}, {}, {}, {}, {}, {}, {}},
                             {},
                             QStringLiteral("Moved ““Q”” to Trash")}),
    test::caseName);

// Both texts are the running text with its ending replaced, so they follow its wording for every
// subject used here, including a call without a known tool.
TEST(TalkActivityCopyTest, interruptedAndUnansweredDropOneEllipsis) {
    EXPECT_EQ(TalkActivityCopy::interrupted(trashNote, full()), u"Moving “Plans” to Trash was interrupted");
    EXPECT_EQ(TalkActivityCopy::unanswered(listNotes, {}), u"Looking through your notes may not have gone through");
    EXPECT_EQ(TalkActivityCopy::unanswered(std::nullopt, {}), u"Working on your notes may not have gone through");
    // A title that itself ends in an ellipsis: the running text is "Reading “Wait…”…", and only
    // the last mark goes. Removing every ellipsis would damage the note's title.
    TalkToolSubject trailing;
    trailing.noteTitle = QStringLiteral("Wait…");
    EXPECT_EQ(TalkActivityCopy::interrupted(readNote, trailing), u"Reading “Wait…” was interrupted");
}

// Input for one failure: the code picks the sentence, while the limit name and the service's
// message can refine it for the limit codes.
struct ReasonCase : test::NamedCase {
    const char* code;
    // Names the limit that was hit. For "tool_call_limit" it decides between a conversation that
    // is over and one that is merely too busy.
    std::optional<QString> limit;
    // Free text that is searched for known phrases; in these rows it is never shown as it came.
    std::optional<QString> message;
    const char16_t* expected;
};

class ReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonTest, turnsTheCodeIntoASentence) {
    const auto& row = GetParam();
    EXPECT_EQ(TalkActivityCopy::reason(QString::fromUtf8(row.code), row.limit, row.message), QString::fromUtf16(row.expected));
}

// These two limit names mean that the conversation itself has run out. Another name, such as
// "minute_calls", or none at all gives the milder "too many requests" sentence.
const QString calls = QStringLiteral("session_calls");
const QString output = QStringLiteral("session_output");
// Written with a curly apostrophe and a capital, while the conversationLimitUsedUp row has a
// straight one and lower case. Both must be recognised as the same notice.
const QString usedUp = QStringLiteral("Today’s cloud voice time is used up.");
// The capitals inside the sentence show that the phrase about adding credits is found regardless
// of case.
const QString credits = QStringLiteral("Please Add Credits.");

// For "tool_call_limit" the limit name is judged before the message: "minute_calls" with the
// used-up notice still reads as too many requests. Where the message does count, used-up time wins
// over adding credits when both occur. "conversation_limit" heeds the used-up notice but ignores
// the one about credits. Codes are compared exactly, without trimming or folding case, so
// "NOT_FOUND" and "not_found " get the general "It didn’t go through." That is also the answer for
// codes without a sentence of their own, such as "navigation_failed".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReasonTest,
    testing::Values(
        ReasonCase{{"limitTimeUsedUpCurly"},
                   "tool_call_limit",
                   calls,
                   usedUp,
                   u"This conversation has reached its limit, and today’s cloud voice time is used up."},
        ReasonCase{{"limitAddCredits"},
                   "tool_call_limit",
                   output,
                   credits,
                   u"This conversation has reached its limit. Add credits to continue in a new conversation."},
        ReasonCase{{"limitBothUsedUpWins"},
                   "tool_call_limit",
                   output,
                   usedUp + u' ' + credits,
                   u"This conversation has reached its limit, and today’s cloud voice time is used up."},
        ReasonCase{{"limitPlain"},
                   "tool_call_limit",
                   calls,
                   QString(),
                   u"This conversation has reached its limit. Start a new conversation to continue."},
        ReasonCase{{"limitOtherName"},
                   "tool_call_limit",
                   QStringLiteral("minute_calls"),
                   usedUp,
                   u"Too many requests in this conversation right now."},
        ReasonCase{{"limitNone"}, "tool_call_limit", std::nullopt, credits, u"Too many requests in this conversation right now."},
        ReasonCase{
            {"rateLimited"}, "rate_limited", std::nullopt, std::nullopt, u"Too many requests in this conversation right now."},
        ReasonCase{{"conversationLimitIgnoresCredits"},
                   "conversation_limit",
                   std::nullopt,
                   credits,
                   u"This conversation’s credits are used up. Start a new conversation to continue."},
        ReasonCase{{"conversationLimitUsedUp"},
                   "conversation_limit",
                   std::nullopt,
                   QStringLiteral("today's cloud voice time is used up"),
                   u"This conversation’s credits are used up, and today’s cloud voice time is used up."},
        ReasonCase{{"notFound"}, "note_not_found", std::nullopt, std::nullopt, u"That note wasn’t found."},
        ReasonCase{{"revisionConflict"}, "revision_conflict", std::nullopt, std::nullopt, u"The note changed since it was read."},
        ReasonCase{
            {"changeNotRecorded"},
            "change_not_recorded",
            std::nullopt,
            std::nullopt,
            u"That change may have been made, but it wasn’t recorded, so it can’t be undone automatically. Check the note."},
        ReasonCase{{"unknownToolIsUnsupported"}, "unknown_tool", std::nullopt, std::nullopt, u"Vellora can’t do that yet."},
        ReasonCase{{"sessionClosed"}, "voice_cloud_closed", std::nullopt, std::nullopt, u"The conversation had ended."},
        ReasonCase{{"insufficientCredits"},
                   "insufficient_credits",
                   std::nullopt,
                   std::nullopt,
                   u"Your cloud voice credits are used up. Add credits to continue."},
        ReasonCase{{"codeInCapitals"}, "NOT_FOUND", std::nullopt, std::nullopt, u"It didn’t go through."},
        ReasonCase{{"codeWithSpace"}, "not_found ", std::nullopt, std::nullopt, u"It didn’t go through."},
        ReasonCase{{"navigationFailed"}, "navigation_failed", std::nullopt, std::nullopt, u"It didn’t go through."},
        ReasonCase{{"talkHistoryUnavailable"}, "talk_history_unavailable", std::nullopt, std::nullopt, u"It didn’t go through."}),
    test::caseName);

// Compares against the shared constant instead of a literal, so the code and the constant cannot
// drift apart; the "unknown_tool" row above fixes wording for its own code.
TEST(TalkActivityCopyTest, unsupportedIsTheSameSentenceAsItsCodes) {
    EXPECT_EQ(TalkActivityCopy::reason(QStringLiteral("tool_not_available"), std::nullopt, std::nullopt),
              TalkActivityCopy::unsupported);
    // The sentence asks for a check before a retry, because a missing answer does not tell whether
    // the change was made.
    EXPECT_EQ(TalkActivityCopy::noAnswer, u"Its answer didn’t arrive. Check the note before trying again.");
}

} // namespace
} // namespace vellora
