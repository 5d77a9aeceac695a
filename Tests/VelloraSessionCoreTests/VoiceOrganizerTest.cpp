/*
 * Exercises both directions of the note organizer. Outbound, one context fixture is turned into
 * the JSON text given to the model, with checks on its exact characters, on how conversation items
 * are split into old and new, and on the size limit. Inbound, a table of raw replies runs through
 * one decoder, which yields a proposal, a no-change reason, or one of two error types. The prompt
 * tests tie the halves together by feeding JSON quoted in the prompt back through that same
 * decoder.
 */
#include "SessionCoreTestSupport.h"
#include "TestCases.h"
#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationDecision.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceOrganizationPrompt.h"

#include <functional>

namespace vellora {
namespace {

using test::errorOf;
using test::roundTrip;
using test::text;

const QString limitSentence = QStringLiteral(
    "This conversation and its selected notes exceed the local organizer context limit. The complete source is still "
    "saved; nothing was shortened or changed.");

VoiceTranscriptItem item(const QString& id, qint64 sequence, VoiceTranscriptSpeaker speaker, const QString& words) {
    return VoiceTranscriptItem{id, sequence, speaker, words};
}

// The values are chosen to make the split and the escaping visible. Of the three items only t-2 is
// listed as source, so t-0 and t-1 must come out as earlier conversation. The note body holds
// angle brackets and a slash because the model input escapes the first and leaves the second
// alone.
VoiceOrganizationContext context() {
    VoiceOrganizationContext c;
    c.sessionID = QStringLiteral("s-1");
    c.instructions = VoiceInstructionRevision{QStringLiteral("rev-1"), 1, QStringLiteral("Be brief."),
                                              VoiceAutomationPolicy::automatic, QStringLiteral("2026-01-31T09:15:02.125Z")};
    c.sourceItemIDs = {QStringLiteral("t-2")};
    // Equals the sequence of t-2, the newest item, so the covered range ends exactly at the new
    // source.
    c.throughSequence = 2;
    c.conversation = {item(QStringLiteral("t-0"), 0, VoiceTranscriptSpeaker::user, QStringLiteral("Hi")),
                      item(QStringLiteral("t-1"), 1, VoiceTranscriptSpeaker::assistant, QStringLiteral("Hello")),
                      item(QStringLiteral("t-2"), 2, VoiceTranscriptSpeaker::user, QStringLiteral("Buy milk"))};
    c.notes = {VoiceOrganizationReadNote{QStringLiteral("local-1"),
                                         4,
                                         QStringLiteral("Groceries"),
                                         QStringLiteral("<note>eggs</note> a/b"),
                                         {QStringLiteral("home")}}};
    return c;
}

TEST(VoiceOrganizationContext, ModelInputIsTheExactSortedTextWithAngleBracketsEscaped) {
    const QString input = context().modelInput();
    EXPECT_EQ(
        input,
        QStringLiteral(
            R"({"earlierConversation":[{"id":"t-0","sequence":0,"speaker":"user","text":"Hi"},)"
            R"({"id":"t-1","sequence":1,"speaker":"assistant","text":"Hello"}],)"
            R"("instructions":{"automation":"automatic","body":"Be brief.","createdAt":"2026-01-31T09:15:02.125Z","id":"rev-1","revision":1},)"
            R"("newSource":[{"id":"t-2","sequence":2,"speaker":"user","text":"Buy milk"}],)"
            R"("notes":[{"body":"\u003cnote\u003eeggs\u003c/note\u003e a/b","labels":["home"],"noteID":"local-1","revision":4,"title":"Groceries"}]})"));
    EXPECT_FALSE(input.contains(QLatin1Char('<')));
    // The escapes leave the JSON value unchanged.
    const auto model = VoiceOrganizationModelContext::fromJson(record::parse(input.toUtf8()));
    EXPECT_EQ(model, context().modelContext());
    // After parsing, the escapes are real brackets again, so the model reads the note body exactly
    // as it was saved.
    EXPECT_EQ(model.notes[0].body, QStringLiteral("<note>eggs</note> a/b"));
}

TEST(VoiceOrganizationContext, SourceMembershipComparesBytesNotCanonicalEquivalence) {
    VoiceOrganizationContext c = context();
    // The same visible word is spelled with one composed letter here and with a plain e plus a
    // combining accent in the source list. Transcript texts in those two spellings compare equal
    // elsewhere, but ids must match exactly to count as source.
    c.conversation[2].id = QString::fromUtf8("caf\u00e9");
    c.sourceItemIDs = {QString::fromUtf8("cafe\u0301"), QStringLiteral("nowhere")};
    const VoiceOrganizationModelContext model = c.modelContext();
    // Neither listed id matches an item, so all three items fall through to the earlier
    // conversation. A source id that matches nothing is tolerated: building the input still
    // succeeds.
    EXPECT_TRUE(model.newSource.empty());
    EXPECT_EQ(model.earlierConversation.size(), 3u);
    EXPECT_NO_THROW(c.modelInput());
}

TEST(VoiceOrganizationContext, InputOfExactly49152BytesPassesAndOneMoreIsRefused) {
    VoiceOrganizationContext c = context();
    // Measured from the real output, so the fill below stays right if the fixture text changes, as
    // long as the base stays under the limit.
    const qsizetype base = c.modelInput().toUtf8().size();
    // Each "<" costs six bytes after escaping, a multi-byte letter its UTF-8 size.
    const qsizetype fill = 49152 - base;
    // Splits the gap into sixes, twos and a final one. With a remainder of 5 after the brackets, 5
    // / 2 gives two accented letters (4 bytes) and the odd fill gives one x, which closes the gap
    // exactly. Using fill % 2 for the last part works because 6 is even, so fill and its remainder
    // have the same parity.
    c.notes[0].body += QStringLiteral("<").repeated(fill / 6) + QString::fromUtf8("\u00e9").repeated((fill % 6) / 2)
                       + QStringLiteral("x").repeated(fill % 2);
    // Proves the fill arithmetic and also that the limit is inclusive: modelInput would throw here
    // if 49152 were already too much.
    EXPECT_EQ(c.modelInput().toUtf8().size(), 49152);
    c.notes[0].body += QStringLiteral("x");
    // The size counts UTF-8 bytes after escaping, and going over it throws instead of shortening
    // the text. The single x added above brings the input to 49153 bytes.
    EXPECT_EQ(errorOf<VoiceOrganizationError>([&] { c.modelInput(); }), limitSentence);
}

TEST(VoiceOrganizationContext, JobRequestCopiesTheContextUnchanged) {
    const VoiceOrganizationContext c = context();
    const VoiceOrganizationJobRequest r = c.jobRequest(QStringLiteral("job-9"));
    // The job names the instructions by their id, rev-1, while the notes travel whole.
    EXPECT_EQ(r,
              (VoiceOrganizationJobRequest{
                  QStringLiteral("job-9"), QStringLiteral("s-1"), QStringLiteral("rev-1"), {QStringLiteral("t-2")}, 2, c.notes}));
    EXPECT_EQ(roundTrip(c), c);
}

// The two error outcomes stand for different exception types. An organizationError case pins the
// sentence as well; a decodingError case pins only the type.
enum class Outcome { changes, noChange, organizationError, decodingError };

// For changes and decodingError the sentence is left empty, since the test body does not read it
// for those outcomes.
struct ReplyCase : test::NamedCase {
    QByteArray reply;
    Outcome outcome;
    QString sentence; // the error sentence, or the accepted reason
};

class OrganizerReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(OrganizerReply, IsAcceptedOnlyAsOneBoundedObject) {
    const ReplyCase& c = GetParam();
    switch (c.outcome) {
    case Outcome::changes:
        // Only the kind of result is checked here; the operations themselves are looked at in the
        // prompt test further down.
        EXPECT_TRUE(std::holds_alternative<VoiceOrganizationProposal>(VoiceOrganizationDecision::decode(c.reply).value));
        break;
    case Outcome::noChange:
        // Compares the whole decision, so a reason that had been trimmed or otherwise altered
        // would fail.
        EXPECT_EQ(VoiceOrganizationDecision::decode(c.reply), VoiceOrganizationDecision::noChange(c.sentence));
        break;
    case Outcome::organizationError:
        EXPECT_EQ(errorOf<VoiceOrganizationError>([&] { VoiceOrganizationDecision::decode(c.reply); }), c.sentence);
        break;
    case Outcome::decodingError:
        EXPECT_THROW(VoiceOrganizationDecision::decode(c.reply), DecodingError);
        break;
    }
}

// The spaces go right after the opening brace, where JSON ignores them, so the size changes but
// the meaning does not. The target must be at least the current size for the result to reach that
// length.
QByteArray paddedTo(QByteArray json, qsizetype bytes) {
    json.insert(1, QByteArray(bytes - json.size(), ' '));
    return json;
}

// The reason is pasted in without escaping, so callers pass text that is already valid inside a
// JSON string. That is why the cases write \\n in C++: the reply then carries the two-character
// JSON escape.
QByteArray reasonReply(const QByteArray& reason) { return R"({"schemaVersion":1,"noChangeReason":")" + reason + "\"}"; }

const QByteArray oneCreate =
    R"({"schemaVersion":1,"operations":[{"operationID":"a","action":"create","title":"T","body":"B","labels":[]}]})";

// Limits are tested in pairs. A reply of 262144 bytes passes and 262145 is refused. A reason of
// one space, 1023 two-byte letters and one space is 2048 bytes and passes; 1024 such letters plus
// x is 2049 and fails, so outer whitespace counts towards the size. A reason made only of
// whitespace is refused, yet an accepted one keeps its whitespace. A reason must come with
// schemaVersion and no other key, while a value of the wrong JSON type is a decoding error.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrganizerReply,
    ::testing::Values(
        ReplyCase{"proposal", oneCreate, Outcome::changes, {}},
        ReplyCase{"proposalAtByteLimit", paddedTo(oneCreate, 262144), Outcome::changes, {}},
        ReplyCase{"proposalOverByteLimit", paddedTo(oneCreate, 262145), Outcome::organizationError,
                  QStringLiteral("The organizer response is too large.")},
        ReplyCase{"notJson", "not json", Outcome::decodingError, {}},
        ReplyCase{"bareString", "\"hello\"", Outcome::decodingError, {}},
        ReplyCase{"array", "[]", Outcome::organizationError, QStringLiteral("The organizer response must be a JSON object.")},
        ReplyCase{"emptyObject", "{}", Outcome::decodingError, {}},
        ReplyCase{"invalidProposal", R"({"schemaVersion":1,"operations":[]})", Outcome::organizationError,
                  QString::fromUtf8("An organization batch must contain 1\u201316 supported operations.")},
        ReplyCase{"reasonAlone", R"({"noChangeReason":"Which note?"})", Outcome::organizationError,
                  QStringLiteral("The organizer returned unknown fields.")},
        ReplyCase{"reasonWithOperations", R"({"schemaVersion":1,"noChangeReason":"r","operations":[]})",
                  Outcome::organizationError, QStringLiteral("The organizer returned unknown fields.")},
        ReplyCase{"reasonWithOtherKey", R"({"noChangeReason":"r","version":1})", Outcome::organizationError,
                  QStringLiteral("The organizer returned unknown fields.")},
        ReplyCase{"reason", reasonReply("Which of the two lists?"), Outcome::noChange, QStringLiteral("Which of the two lists?")},
        ReplyCase{"reasonKeepsItsWhitespace", reasonReply("  Which list?\\n"), Outcome::noChange,
                  QStringLiteral("  Which list?\n")},
        ReplyCase{"reason2048Bytes", reasonReply(" " + QString::fromUtf8("\u00e9").repeated(1023).toUtf8() + " "),
                  Outcome::noChange, QLatin1Char(' ') + QString::fromUtf8("\u00e9").repeated(1023) + QLatin1Char(' ')},
        ReplyCase{"reason2049Bytes", reasonReply(QString::fromUtf8("\u00e9").repeated(1024).toUtf8() + "x"),
                  Outcome::organizationError, QStringLiteral("A no-change result needs a bounded explanation.")},
        ReplyCase{"reasonBlank", reasonReply(" \\n\\t "), Outcome::organizationError,
                  QStringLiteral("A no-change result needs a bounded explanation.")},
        ReplyCase{"reasonVersion2", R"({"schemaVersion":2,"noChangeReason":"r"})", Outcome::organizationError,
                  QStringLiteral("A no-change result needs a bounded explanation.")},
        ReplyCase{"reasonNotString", R"({"schemaVersion":1,"noChangeReason":5})", Outcome::decodingError, {}},
        ReplyCase{"versionNotInteger", R"({"schemaVersion":"1","noChangeReason":"r"})", Outcome::decodingError, {}}),
    test::caseName);

TEST(VoiceOrganizationPrompt, HasSixteenLinesWithTheFixedOnesWordForWord) {
    const QString& prompt = VoiceOrganizationPrompt::system();
    const QStringList lines = prompt.split(QLatin1Char('\n'));
    // Must be an ASSERT, because the checks below index into the list and would run past its end
    // if lines were missing.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_FALSE(prompt.endsWith(QLatin1Char('\n')));
    for (const QString& line : lines) EXPECT_FALSE(line.trimmed().isEmpty());
    EXPECT_EQ(prompt.count(QChar(0x2013)), 1);
    // The one en dash is a single QString unit but three UTF-8 bytes, which accounts for the
    // difference of 2. Any other non-ASCII character in the prompt would make the difference
    // larger.
    EXPECT_EQ(prompt.toUtf8().size(), prompt.size() + 2);

    EXPECT_TRUE(lines[0].contains(QStringLiteral("Return exactly one JSON object, without Markdown or commentary.")));
    EXPECT_EQ(lines[5], QString::fromUtf8("For changes, use {\"schemaVersion\":1,\"operations\":[...]} with 1\u201316 "
                                          "operations. Each operation needs a unique operationID and one of these shapes:"));
    EXPECT_EQ(lines[6], QStringLiteral(R"({"operationID":"a","action":"create","title":"...","body":"...","labels":[]})"));
    EXPECT_EQ(
        lines[7],
        QStringLiteral(R"({"operationID":"b","action":"append","noteID":"id from notes","expectedRevision":1,"text":"..."})"));
    EXPECT_EQ(
        lines[8],
        QStringLiteral(
            R"({"operationID":"c","action":"replaceSection","noteID":"id from notes","expectedRevision":1,"original":"one exact unique substring of its body","replacement":"corrected substring"})"));
    EXPECT_EQ(lines[9],
              QStringLiteral(
                  R"({"operationID":"d","action":"setLabels","noteID":"id from notes","expectedRevision":1,"labels":["..."]})"));
    EXPECT_TRUE(lines[10].endsWith(QStringLiteral(
        "No account, session, source, instruction, approval, tool or provider authority fields are permitted in output.")));
    EXPECT_EQ(
        lines[11],
        QStringLiteral(
            R"(For no change, use only {"schemaVersion":1,"noChangeReason":"short reason or clarification in the user's language"}.)"));
}

TEST(VoiceOrganizationPrompt, ShapesAndWorkedExampleAreRepliesTheReaderAccepts) {
    const QStringList lines = VoiceOrganizationPrompt::system().split(QLatin1Char('\n'));
    for (int i = 6; i <= 9; ++i) {
        // Each quoted shape becomes the only operation of a batch, so even its placeholder values
        // must satisfy the decoder. Changing an operation's fields therefore means changing the
        // prompt line too.
        const QByteArray reply = R"({"schemaVersion":1,"operations":[)" + lines[i].toUtf8() + "]}";
        EXPECT_NO_THROW(VoiceOrganizationDecision::decode(reply)) << lines[i].toStdString();
    }
    // Drops the lead-in words before the first brace. Everything from there to the end of the line
    // must be one JSON object, or decoding fails.
    const QString example = lines[14].mid(lines[14].indexOf(QLatin1Char('{')));
    const auto decision = VoiceOrganizationDecision::decode(example.toUtf8());
    // std::get throws if the example decodes to a no-change reason, which fails the test; the same
    // holds for the create operation below.
    const auto& proposal = std::get<VoiceOrganizationProposal>(decision.value);
    ASSERT_EQ(proposal.operations.size(), 2u);
    EXPECT_EQ(proposal.operations[0].operationID(), QStringLiteral("presentation"));
    EXPECT_EQ(std::get<VoiceNoteOperation::Create>(proposal.operations[1].value).title, QStringLiteral("Vegetable garden"));
    EXPECT_TRUE(lines[13].contains(QStringLiteral("Also,")));
}

} // namespace
} // namespace vellora
