/*
 * Pins the rules for a proposed batch of note changes and the JSON forms of operations, proposals,
 * instruction revisions and receipts. Two tables feed values on either side of a limit to
 * identifier() and to validate(); invalid proposals are also written out and decoded, and must
 * fail there with the same sentence. Later tests compare exact text and read it back. They keep
 * two kinds of failure apart: a broken rule gives a VoiceOrganizationError with a fixed sentence,
 * while a missing key or wrong type gives a DecodingError.
 */
#include "SessionCoreTestSupport.h"
#include "TestCases.h"
#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceOrganizationProposal.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"

#include <QCryptographicHash>
#include <functional>

namespace vellora {
namespace {

using test::decode;
using test::errorOf;
using test::roundTrip;
using test::text;
using Op = VoiceNoteOperation;

const QString identitySentence = QStringLiteral("A valid operation, note or source identity is required.");
// Shared by three failures: no operations, more than 16, and a schemaVersion other than the
// expected one.
const QString batchSizeSentence = QString::fromUtf8("An organization batch must contain 1\u201316 supported operations.");
const QString duplicateSentence = QStringLiteral("Operation identities must be unique within a batch.");
const QString revisionSentence = QStringLiteral("Every operation on a note must use the same positive base revision.");
// Covers blank as well as oversized text, for titles, bodies, appended text, originals and single
// labels.
const QString fieldSentence = QStringLiteral("A proposed note field is empty or exceeds its limit.");
// About the list as a whole, its count and repeats. The next sentence is about the form of one
// label.
const QString labelsSentence = QStringLiteral("Labels must be unique and bounded.");
const QString labelSentence = QStringLiteral("A proposed label is invalid.");
const QString splitSentence = QStringLiteral("Split these proposed changes into smaller batches.");
const QString unknownSentence = QStringLiteral("The organizer returned unknown fields.");
const QString unsupportedSentence = QStringLiteral("The organizer proposed an unsupported operation.");

// Fixes the error type for the rule checks. Tests that expect a DecodingError use EXPECT_THROW and
// do not compare a sentence.
QString organizationError(const std::function<void()>& f) { return errorOf<VoiceOrganizationError>(f); }

// ASCII text of `bytes` bytes; multi-byte text where the case needs it.
QString ascii(qsizetype bytes) { return QStringLiteral("x").repeated(bytes); }
// The character takes one QString unit but three UTF-8 bytes, so it tells a byte limit from a
// character limit: 67 of them are 201 bytes.
QString threeByte(qsizetype characters) { return QString::fromUtf8("\u20ac").repeated(characters); }

// A valid operation that needs no note or base revision, so a case can vary the operation identity
// alone.
Op createNote(const QString& id = QStringLiteral("op-1")) {
    return Op::create(id, QStringLiteral("Title"), QStringLiteral("Body"), {});
}

struct IdentityCase : test::NamedCase {
    QString identity;
    bool valid;
};

class OrganizationIdentity : public ::testing::TestWithParam<IdentityCase> {};

// identifier() reports a bad value by throwing, so the valid cases need only check that nothing is
// thrown.
TEST_P(OrganizationIdentity, AcceptsOneTo200BytesWithoutControlCharacters) {
    const IdentityCase& c = GetParam();
    if (c.valid) {
        EXPECT_NO_THROW(VoiceOrganizationProposal::identifier(c.identity));
    } else {
        EXPECT_EQ(organizationError([&] { VoiceOrganizationProposal::identifier(c.identity); }), identitySentence);
    }
}

// The limit is 200 UTF-8 bytes: 66 three-byte characters plus two letters make exactly 200 and
// pass, while 67 make 201 and fail. Invisible format characters such as the zero-width joiner are
// refused along with tabs and newlines, even in the middle. Ordinary spaces are kept as they are,
// also at the ends, so identities are not trimmed.
INSTANTIATE_TEST_SUITE_P(Cases, OrganizationIdentity,
                         ::testing::Values(IdentityCase{"empty", QString(), false}, IdentityCase{"bytes200", ascii(200), true},
                                           IdentityCase{"bytes201", ascii(201), false},
                                           IdentityCase{"threeByte66Plus2", threeByte(66) + QStringLiteral("ab"), true},
                                           IdentityCase{"threeByte67", threeByte(67), false},
                                           IdentityCase{"tab", QStringLiteral("a\tb"), false},
                                           IdentityCase{"newline", QStringLiteral("a\n"), false},
                                           IdentityCase{"zeroWidthJoiner", QString::fromUtf8("a\u200db"), false},
                                           IdentityCase{"innerByteOrderMark", QString::fromUtf8("a\ufeffb"), false},
                                           IdentityCase{"spaces", QStringLiteral(" a b "), true},
                                           IdentityCase{"emoji", QString::fromUtf8("\U0001F600"), true}),
                         test::caseName);

struct ProposalCase : test::NamedCase {
    // Order counts when several rules are broken, since the test expects the sentence of the first
    // failing check.
    std::vector<Op> operations;
    QString sentence; // empty when the proposal is valid
    // Defaults to the accepted version, so only the case that tests the version has to give a
    // fourth value.
    qint64 schemaVersion = 1;
};

class ProposalValidation : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(ProposalValidation, ReportsTheFirstFailingRule) {
    const ProposalCase& c = GetParam();
    // Constructing a proposal does not check it. That is what lets the table hold invalid batches
    // and reach validate() with them.
    VoiceOrganizationProposal proposal(c.operations);
    // Set after construction, because the constructor call takes only the operations.
    proposal.schemaVersion = c.schemaVersion;
    if (c.sentence.isEmpty()) {
        EXPECT_NO_THROW(proposal.validate());
        // A valid proposal must also survive writing and reading unchanged, so the reader may not
        // be stricter than validate().
        EXPECT_EQ(VoiceOrganizationProposal::fromJson(record::parse(text(proposal))), proposal);
    } else {
        EXPECT_EQ(organizationError([&] { proposal.validate(); }), c.sentence);
        // Writing does not validate either, so an invalid proposal can be turned into text.
        // Decoding that text must then give the same sentence as validate(), which keeps the two
        // entry points in step.
        EXPECT_EQ(organizationError([&] { VoiceOrganizationProposal::decode(text(proposal)); }), c.sentence);
    }
}

// Distinct identities op-0, op-1 and so on, so that 17 operations fail on their number and not as
// duplicates.
std::vector<Op> creates(int count) {
    std::vector<Op> out;
    for (int i = 0; i < count; ++i) out.push_back(createNote(QStringLiteral("op-%1").arg(i)));
    return out;
}

// Always works on note n at base revision 2. Placed beside an append to n at revision 4, it gives
// one note two base revisions, which is refused.
Op labelled(QStringList labels) { return Op::setLabels(QStringLiteral("l"), QStringLiteral("n"), 2, std::move(labels)); }

// Each label has a space inside, such as "label 0". That is allowed; only spaces at the ends are
// refused.
QStringList manyLabels(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out.append(QStringLiteral("label %1").arg(i));
    return out;
}

// Identities and labels count as repeated when canonically equivalent, not just when equal. A
// replacement may be empty, which removes the section, but the original may be neither empty nor
// blank. Base revisions stop one short of the 64-bit maximum, so adding one cannot overflow. A
// label of one space gives the field sentence while " a" gives the label sentence, so blankness is
// checked first. Three bodies of 50000 bytes pass singly but are too much together; a blank title
// in a fourth operation is still reported first, because the total is checked last.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProposalValidation,
    ::testing::Values(
        ProposalCase{"oneCreate", {createNote()}, {}}, ProposalCase{"schemaVersion2", {createNote()}, batchSizeSentence, 2},
        ProposalCase{"noOperations", {}, batchSizeSentence}, ProposalCase{"sixteen", creates(16), {}},
        ProposalCase{"seventeen", creates(17), batchSizeSentence},
        ProposalCase{"badOperationIdentity", {createNote(ascii(201))}, identitySentence},
        ProposalCase{"duplicateOperation", {createNote(), createNote()}, duplicateSentence},
        ProposalCase{"duplicateOperationCanonically",
                     {createNote(QString::fromUtf8("caf\u00e9")), createNote(QString::fromUtf8("cafe\u0301"))},
                     duplicateSentence},
        ProposalCase{"badNoteIdentity",
                     {Op::append(QStringLiteral("a"), QString::fromUtf8("n\u200b"), 1, QStringLiteral("t"))},
                     identitySentence},
        ProposalCase{
            "sameBaseRevision",
            {Op::append(QStringLiteral("a"), QStringLiteral("n"), 4, QStringLiteral("t")), labelled({QStringLiteral("x")})},
            revisionSentence},
        ProposalCase{"sameBaseRevisionFour",
                     {Op::append(QStringLiteral("a"), QStringLiteral("n"), 4, QStringLiteral("t")),
                      Op::setLabels(QStringLiteral("l"), QStringLiteral("n"), 4, {QStringLiteral("x")})},
                     {}},
        ProposalCase{"differentBaseRevisions",
                     {Op::append(QStringLiteral("a"), QStringLiteral("n"), 4, QStringLiteral("t")),
                      Op::setLabels(QStringLiteral("l"), QStringLiteral("n"), 5, {})},
                     revisionSentence},
        ProposalCase{
            "revisionZero", {Op::append(QStringLiteral("a"), QStringLiteral("n"), 0, QStringLiteral("t"))}, revisionSentence},
        ProposalCase{"revisionNegative",
                     {Op::append(QStringLiteral("a"), QStringLiteral("n"), -3, QStringLiteral("t"))},
                     revisionSentence},
        ProposalCase{
            "revisionInt64Max",
            {Op::append(QStringLiteral("a"), QStringLiteral("n"), std::numeric_limits<qint64>::max(), QStringLiteral("t"))},
            revisionSentence},
        ProposalCase{
            "revisionBelowInt64Max",
            {Op::append(QStringLiteral("a"), QStringLiteral("n"), std::numeric_limits<qint64>::max() - 1, QStringLiteral("t"))},
            {}},
        ProposalCase{"title4096", {Op::create(QStringLiteral("c"), ascii(4096), QStringLiteral("b"), {})}, {}},
        ProposalCase{"title4097", {Op::create(QStringLiteral("c"), ascii(4097), QStringLiteral("b"), {})}, fieldSentence},
        ProposalCase{"titleMultiByteOverLimit",
                     {Op::create(QStringLiteral("c"), threeByte(1366), QStringLiteral("b"), {})},
                     fieldSentence},
        ProposalCase{"titleBlank",
                     {Op::create(QStringLiteral("c"), QString::fromUtf8(" \u3000\n"), QStringLiteral("b"), {})},
                     fieldSentence},
        ProposalCase{"body65536", {Op::create(QStringLiteral("c"), QStringLiteral("t"), ascii(65536), {})}, {}},
        ProposalCase{"body65537", {Op::create(QStringLiteral("c"), QStringLiteral("t"), ascii(65537), {})}, fieldSentence},
        ProposalCase{
            "appendBlank", {Op::append(QStringLiteral("a"), QStringLiteral("n"), 1, QStringLiteral("\t"))}, fieldSentence},
        ProposalCase{"replacementEmpty",
                     {Op::replaceSection(QStringLiteral("r"), QStringLiteral("n"), 1, QStringLiteral("old"), QString())},
                     {}},
        ProposalCase{"originalEmpty",
                     {Op::replaceSection(QStringLiteral("r"), QStringLiteral("n"), 1, QString(), QStringLiteral("new"))},
                     fieldSentence},
        ProposalCase{
            "originalBlank",
            {Op::replaceSection(QStringLiteral("r"), QStringLiteral("n"), 1, QStringLiteral("  "), QStringLiteral("new"))},
            fieldSentence},
        ProposalCase{"labelsEmpty", {labelled({})}, {}}, ProposalCase{"labels30", {labelled(manyLabels(30))}, {}},
        ProposalCase{"labels31", {labelled(manyLabels(31))}, labelsSentence},
        ProposalCase{"labelsDuplicate", {labelled({QStringLiteral("a"), QStringLiteral("a")})}, labelsSentence},
        ProposalCase{"labelsDuplicateCanonically",
                     {labelled({QString::fromUtf8("\u00c5"), QString::fromUtf8("A\u030a")})},
                     labelsSentence},
        ProposalCase{"labelLeadingSpace", {labelled({QStringLiteral(" a")})}, labelSentence},
        ProposalCase{"labelTrailingNewline", {labelled({QStringLiteral("a\n")})}, labelSentence},
        ProposalCase{"labelControl", {labelled({QString::fromUtf8("a\u200eb")})}, labelSentence},
        ProposalCase{"label100", {labelled({ascii(100)})}, {}}, ProposalCase{"label101", {labelled({ascii(101)})}, fieldSentence},
        ProposalCase{"labelBlank", {labelled({QStringLiteral(" ")})}, fieldSentence},
        ProposalCase{"createLabels",
                     {Op::create(QStringLiteral("c"), QStringLiteral("t"), QStringLiteral("b"), {QStringLiteral(" x")})},
                     labelSentence},
        ProposalCase{"batchTooLarge",
                     {Op::create(QStringLiteral("a"), QStringLiteral("t"), ascii(50000), {}),
                      Op::create(QStringLiteral("b"), QStringLiteral("t"), ascii(50000), {}),
                      Op::create(QStringLiteral("c"), QStringLiteral("t"), ascii(50000), {})},
                     splitSentence},
        ProposalCase{"fieldErrorBeforeBatchTotal",
                     {Op::create(QStringLiteral("a"), QStringLiteral("t"), ascii(50000), {}),
                      Op::create(QStringLiteral("b"), QStringLiteral("t"), ascii(50000), {}),
                      Op::create(QStringLiteral("c"), QStringLiteral("t"), ascii(50000), {}),
                      Op::create(QStringLiteral("d"), QStringLiteral(" "), QStringLiteral("b"), {})},
                     fieldSentence},
        ProposalCase{"batchExactlyAtLimit",
                     {Op::create(QStringLiteral("a"), QStringLiteral("tt"), ascii(65535), {QStringLiteral("l")}),
                      Op::replaceSection(QStringLiteral("b"), QStringLiteral("n"), 1, ascii(65533), QString())},
                     {}}),
    test::caseName);

// Pins the exact text of each action, so a renamed key or a change in escaping is noticed. The
// slash in B/1 is written as \/, and an empty label list still appears as [].
TEST(VoiceNoteOperation, WritesEachActionWithItsKeysAndReadsItBack) {
    const std::pair<Op, const char*> table[] = {
        {Op::create(QStringLiteral("a"), QStringLiteral("T"), QStringLiteral("B/1"), {QStringLiteral("x")}),
         R"({"action":"create","body":"B\/1","labels":["x"],"operationID":"a","title":"T"})"},
        {Op::append(QStringLiteral("b"), QStringLiteral("n"), 3, QStringLiteral("more")),
         R"({"action":"append","expectedRevision":3,"noteID":"n","operationID":"b","text":"more"})"},
        {Op::replaceSection(QStringLiteral("c"), QStringLiteral("n"), 3, QStringLiteral("o"), QStringLiteral("r")),
         R"({"action":"replaceSection","expectedRevision":3,"noteID":"n","operationID":"c","original":"o","replacement":"r"})"},
        {Op::setLabels(QStringLiteral("d"), QStringLiteral("n"), 3, {}),
         R"({"action":"setLabels","expectedRevision":3,"labels":[],"noteID":"n","operationID":"d"})"},
    };
    for (const auto& [operation, json] : table) {
        // Both directions are checked against the literal text. A round trip alone would miss a
        // key renamed in both the writer and the reader.
        EXPECT_EQ(text(operation), QByteArray(json));
        EXPECT_EQ(decode<Op>(json), operation) << json;
    }
    // A create has no existing note to point at, so target() is empty. The other actions carry a
    // note identity and a base revision, and target() must be tested before it is dereferenced for
    // an operation of unknown kind.
    EXPECT_FALSE(table[0].first.target());
    EXPECT_EQ(table[1].first.target()->noteID, QStringLiteral("n"));
    EXPECT_EQ(table[2].first.operationID(), QStringLiteral("c"));
}

TEST(VoiceNoteOperation, ReaderRefusesUnknownKeysAndActions) {
    // labels is a valid key for create and setLabels, but not for append. The allowed keys depend
    // on the action, so a key known elsewhere is still refused.
    EXPECT_EQ(organizationError([] {
                  decode<Op>(R"({"action":"append","operationID":"b","noteID":"n","expectedRevision":1,"text":"t","labels":[]})");
              }),
              unknownSentence);
    // An action that is not supported gets its own sentence, not the one for unknown fields.
    EXPECT_EQ(organizationError([] { decode<Op>(R"({"action":"delete","operationID":"b","noteID":"n"})"); }),
              unsupportedSentence);
    // All the keys are right for a create and only the capital letter differs, so action names are
    // matched case-sensitively.
    EXPECT_EQ(
        organizationError([] { decode<Op>(R"({"action":"Create","operationID":"b","title":"t","body":"b","labels":[]})"); }),
        unsupportedSentence);
    // A missing key or a wrong type is the JSON reader's error, not a rule's.
    EXPECT_THROW(decode<Op>(R"({"action":"create","operationID":"b","title":"t","body":"b"})"), DecodingError);
    // The revision is a string of digits here. The reader does not convert it to a number.
    EXPECT_THROW(decode<Op>(R"({"action":"append","operationID":"b","noteID":"n","expectedRevision":"1","text":"t"})"),
                 DecodingError);
    // Without an action there is nothing to choose the keys by. A missing action is a decoding
    // error, while an unsupported one breaks a rule.
    EXPECT_THROW(decode<Op>(R"({"operationID":"b"})"), DecodingError);
}

TEST(VoiceOrganizationProposal, ReaderChecksKeysBeforeOperationsAndBoundsTheBytes) {
    // Two things are wrong here: the extra sessionID and the action nope. The unknown-fields
    // sentence shows that the outer keys are checked before any operation is read.
    EXPECT_EQ(organizationError([] {
                  VoiceOrganizationProposal::decode(R"({"schemaVersion":1,"operations":[{"action":"nope"}],"sessionID":"s"})");
              }),
              unknownSentence);
    EXPECT_THROW(VoiceOrganizationProposal::decode("{}"), DecodingError);
    // Cut off in the middle, so this is not JSON at all. It ends in the same error type as a
    // missing key.
    EXPECT_THROW(VoiceOrganizationProposal::decode("{\"schemaVersion\":1,"), DecodingError);

    // Well-formed JSON of 262,145 bytes is refused unread; 262,144 is read.
    const VoiceOrganizationProposal proposal({createNote()});
    QByteArray json = text(proposal);
    // Spaces after the opening brace are legal JSON, so only the size changes. One brace, 262144
    // minus n spaces and the remaining n - 1 bytes add up to exactly 262144.
    QByteArray padded = json.left(1) + QByteArray(262144 - json.size(), ' ') + json.mid(1);
    EXPECT_EQ(VoiceOrganizationProposal::decode(padded), proposal);
    // One more space gives 262145 bytes. The content is still valid, so the size alone causes the
    // refusal.
    padded.insert(1, ' ');
    EXPECT_EQ(organizationError([&] { VoiceOrganizationProposal::decode(padded); }),
              QStringLiteral("The proposed note changes are too large."));
}

// Both operations on local-1 use base revision 7, while local-2 uses 1. The shared revision rule
// holds for each note separately, not for the whole batch.
TEST(VoiceOrganizationProposal, RoundTripsEveryOperationKindInOrder) {
    const VoiceOrganizationProposal proposal({
        Op::create(QStringLiteral("a"), QStringLiteral("Garden"), QString::fromUtf8("Tomatoes \u2013 and </b>"),
                   {QStringLiteral("home"), QStringLiteral("plants")}),
        Op::append(QStringLiteral("b"), QStringLiteral("local-1"), 7, QStringLiteral("More.")),
        Op::replaceSection(QStringLiteral("c"), QStringLiteral("local-1"), 7, QStringLiteral("x"), QString()),
        Op::setLabels(QStringLiteral("d"), QStringLiteral("local-2"), 1, {}),
    });
    EXPECT_EQ(roundTrip(proposal), proposal);
    VoiceOrganizationProposal reordered = proposal;
    // Equality takes the order of operations into account, so a reader that rearranged them would
    // fail the round trip above.
    std::swap(reordered.operations[0], reordered.operations[1]);
    EXPECT_NE(reordered, proposal);
}

// Pins the default instructions down to the byte, so no edit to the text can go unnoticed.
TEST(VoiceInstructionRevision, DefaultBodyIsTheFixedOneLineText) {
    const QString body = VoiceInstructionRevision::defaultBody();
    EXPECT_EQ(body.size(), 552);
    // The same number as the QString length above, which means each character takes one UTF-8
    // byte: the text is plain ASCII.
    EXPECT_EQ(body.toUtf8().size(), 552);
    EXPECT_FALSE(body.contains(QLatin1Char('\n')));
    EXPECT_TRUE(body.startsWith(QStringLiteral("Help me think aloud and keep useful notes. ")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("claim a note was saved before receiving a committed receipt.")));
    // The length, start and end checks give a clearer hint when they fail, but only the hash
    // covers the middle of the text. A deliberate change of wording needs a new hash here.
    EXPECT_EQ(QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex(),
              QByteArray("c04ab64fa1fc2a6cde33b153d1d8e222e537c81bbe88df3a162477021bb4583a"));

    const VoiceInstructionRevision revision = VoiceInstructionRevision::makeDefault(QStringLiteral("2026-01-31T09:15:02.125Z"));
    // The job tests name this same identity in their request, so the two must change together.
    EXPECT_EQ(revision.id, QStringLiteral("voice-instructions-default-v1"));
    EXPECT_EQ(revision.revision, 1);
    EXPECT_EQ(revision.automation, VoiceAutomationPolicy::automatic);
    EXPECT_EQ(roundTrip(revision), revision);
}

TEST(VoiceInstructionRevision, JsonHasExactlyItsFiveFields) {
    const VoiceInstructionRevision revision{QStringLiteral("rev-2"), 2, QStringLiteral("Be brief."),
                                            VoiceAutomationPolicy::review, QStringLiteral("2026-02-01T00:00:00.000Z")};
    // The time is a plain string in this record, so it is written exactly as given and not turned
    // into a number like the lease of a job.
    EXPECT_EQ(
        text(revision),
        QByteArray(
            R"({"automation":"review","body":"Be brief.","createdAt":"2026-02-01T00:00:00.000Z","id":"rev-2","revision":2})"));
    // All five keys are present, so it is the value manual that fails: an unknown policy name is
    // an error and does not fall back to a default.
    EXPECT_THROW(decode<VoiceInstructionRevision>(R"({"automation":"manual","body":"b","createdAt":"c","id":"i","revision":2})"),
                 DecodingError);
    // Only createdAt is absent here, which shows that it is required.
    EXPECT_THROW(decode<VoiceInstructionRevision>(R"({"automation":"review","body":"b","id":"i","revision":2})"), DecodingError);
}

TEST(VoiceOrganizationError, DescribesEachCaseWithItsSentence) {
    // invalid() and conflict() both pass on the caller's message, so the text cannot tell them
    // apart. Code that treats a conflict differently has to look at kind().
    EXPECT_EQ(VoiceOrganizationError::invalid(QStringLiteral("m")).description(), QStringLiteral("m"));
    EXPECT_EQ(VoiceOrganizationError::conflict(QStringLiteral("c")).description(), QStringLiteral("c"));
    EXPECT_EQ(VoiceOrganizationError::conflict(QStringLiteral("c")).kind(), VoiceOrganizationError::Kind::conflict);
    EXPECT_EQ(VoiceOrganizationError::missing().description(),
              QStringLiteral("This session, instruction revision or change batch could not be found."));
    EXPECT_EQ(VoiceOrganizationError::reusedIdentity().description(),
              QStringLiteral("This organization request identity was already used for different content."));
    EXPECT_EQ(VoiceOrganizationError::cancelled().description(),
              QStringLiteral("This conversation was cancelled. No new note changes were applied."));
    EXPECT_EQ(VoiceOrganizationError::reviewRequired().description(),
              QStringLiteral("Your settings require review before applying these note changes."));
    EXPECT_EQ(VoiceOrganizationError::alreadyUndone().description(), QStringLiteral("This change batch was already undone."));
}

// Covers a note the batch created, with no previous revision, and one it changed from revision 4
// to 5. One note may list several operations, as local-2 does with b and c.
TEST(VoiceOrganizationReceipt, RoundTripsWithAndWithoutPreviousRevisions) {
    const VoiceOrganizationReceipt receipt{
        QStringLiteral("batch-1"),
        QStringLiteral("s-1"),
        QStringLiteral("voice-instructions-default-v1"),
        {QStringLiteral("t-1"), QStringLiteral("t-2")},
        QStringLiteral("2026-01-31T09:15:02.125Z"),
        {VoiceChangedNote{
             QStringLiteral("local-voice-batch-1"), QStringLiteral("Garden"), std::nullopt, 1, {QStringLiteral("a")}},
         VoiceChangedNote{QStringLiteral("local-2"), QStringLiteral("Work"), 4, 5, {QStringLiteral("b"), QStringLiteral("c")}}}};
    EXPECT_EQ(roundTrip(receipt), receipt);
    // The new note has no previousRevision key at all; it is neither null nor 0.
    EXPECT_EQ(text(receipt.changes[0]),
              QByteArray(R"({"noteID":"local-voice-batch-1","operationIDs":["a"],"revision":1,"title":"Garden"})"));
    // The changes keep their order: local-voice-batch-1 stays ahead of local-2. Only the keys
    // within each object are sorted.
    EXPECT_EQ(
        text(receipt),
        QByteArray(
            R"({"batchID":"batch-1","changes":[{"noteID":"local-voice-batch-1","operationIDs":["a"],"revision":1,"title":"Garden"},)"
            R"({"noteID":"local-2","operationIDs":["b","c"],"previousRevision":4,"revision":5,"title":"Work"}],)"
            R"("createdAt":"2026-01-31T09:15:02.125Z","instructionRevision":"voice-instructions-default-v1",)"
            R"("sessionID":"s-1","sourceItemIDs":["t-1","t-2"]})"));

    // Undoing moves the note forward from revision 5 to 6 and does not go back to 4, so revision
    // numbers keep rising. The change comes from no operation, and its list of operation
    // identities is empty.
    const VoiceOrganizationUndoReceipt undo{QStringLiteral("batch-1"),
                                            QStringLiteral("s-1"),
                                            QStringLiteral("undo-1"),
                                            QStringLiteral("2026-01-31T10:00:00.000Z"),
                                            {VoiceChangedNote{QStringLiteral("local-2"), QStringLiteral("Work"), 5, 6, {}}}};
    EXPECT_EQ(roundTrip(undo), undo);
    // Has an eventID of its own beside the batchID, and carries no instruction revision or source
    // items. The empty operationIDs list is still written.
    EXPECT_EQ(
        text(undo),
        QByteArray(
            R"({"batchID":"batch-1","changes":[{"noteID":"local-2","operationIDs":[],"previousRevision":5,"revision":6,"title":"Work"}],)"
            R"("createdAt":"2026-01-31T10:00:00.000Z","eventID":"undo-1","sessionID":"s-1"})"));
}

TEST(VoiceOrganizationReceipt, ReaderNeedsChangesAndIgnoresExtraKeys) {
    // Only changes is missing. An empty list is accepted below, but the key itself has to be
    // there.
    EXPECT_THROW(decode<VoiceOrganizationReceipt>(
                     R"({"batchID":"b","createdAt":"c","instructionRevision":"i","sessionID":"s","sourceItemIDs":[]})"),
                 DecodingError);
    // The extra key is ignored, unlike in a proposal, where an unknown key is refused.
    const auto receipt = decode<VoiceOrganizationReceipt>(
        R"({"batchID":"b","changes":[],"createdAt":"c","instructionRevision":"i","sessionID":"s","sourceItemIDs":["x"],"extra":{}})");
    EXPECT_TRUE(receipt.changes.empty());
    // Null is accepted for the previous revision and reads as no value, although the writer leaves
    // the key out instead.
    EXPECT_EQ(decode<VoiceChangedNote>(R"({"noteID":"n","operationIDs":[],"previousRevision":null,"revision":1,"title":"t"})")
                  .previousRevision,
              std::nullopt);
}

} // namespace
} // namespace vellora
