/*
 * Pins the rules an organization job request must meet, its canonical form and the JSON text of a
 * whole job. A table drives validate(): each case edits a fresh valid request and names the error
 * type and sentence it expects, which fixes both the limits and the order of the checks. Later
 * tests reuse that request: canonical() sorts it, its text is compared byte for byte, and
 * fullJob() wraps it in a job whose optional fields are filled. Round trips go through real JSON
 * bytes, and sentences are compared word for word, so rewording one breaks a test.
 */
#include "SessionCoreTestSupport.h"
#include "TestCases.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceOrganizationJobError.h"

#include <functional>

namespace vellora {
namespace {

using test::errorOf;
using test::roundTrip;
using test::text;

// In the table below this sentence comes with VoiceOrganizationError, while the other three come
// with VoiceOrganizationJobError. A case must name both the right type and the right text.
const QString identitySentence = QStringLiteral("A valid operation, note or source identity is required.");
const QString boundsSentence = QString::fromUtf8(
    "An organization job needs a bounded conversation boundary, 1\u2013100 unique source turns and at most 32 unique notes.");
const QString noteSentence =
    QStringLiteral("An organization context note exceeds its supported bounds. Read a smaller explicit context.");
// 128 KiB is 131072 bytes, the size the json131072 case reaches and the json131073 cases pass by
// one.
const QString sizeSentence = QStringLiteral("The organization context exceeds 128 KiB. Read a smaller explicit context.");

// The labels are in descending order, so code that sorted them on the way to JSON would show up in
// the golden text.
VoiceOrganizationReadNote note(const QString& id, qint64 revision = 3) {
    return VoiceOrganizationReadNote{
        id, revision, QStringLiteral("Title"), QStringLiteral("Body"), {QStringLiteral("b"), QStringLiteral("a")}};
}

// Valid as it stands, so a case that changes one thing fails for that thing alone. Sources and
// notes are listed in reverse order, which gives canonical() something to move.
VoiceOrganizationJobRequest request() {
    return VoiceOrganizationJobRequest{QStringLiteral("job-1"),
                                       QStringLiteral("s-1"),
                                       QStringLiteral("voice-instructions-default-v1"),
                                       {QStringLiteral("t-2"), QStringLiteral("t-1")},
                                       5,
                                       {note(QStringLiteral("local-2")), note(QStringLiteral("local-1"))}};
}

// The identities t-0, t-1 and so on are distinct, so a count case cannot fail on the uniqueness
// rule instead. The label count cases use the same list.
QStringList sources(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out.append(QStringLiteral("t-%1").arg(i));
    return out;
}

// Distinct identities again: with 33 notes it is the count that breaks the bounds, not a repeat.
std::vector<VoiceOrganizationReadNote> notes(int count) {
    std::vector<VoiceOrganizationReadNote> out;
    for (int i = 0; i < count; ++i) out.push_back(note(QStringLiteral("n-%1").arg(i)));
    return out;
}

// Which exception type validate() must throw. Identity failures and job limits use different
// types, so a matching sentence alone is not enough.
enum class Fails { nothing, organizationError, jobError };

struct RequestCase : test::NamedCase {
    // Edits the valid request in place before validate() runs.
    std::function<void(VoiceOrganizationJobRequest&)> change;
    Fails fails;
    // Not looked at when fails is Fails::nothing, so those cases pass an empty value.
    QString sentence;
};

class JobRequestValidation : public ::testing::TestWithParam<RequestCase> {};

TEST_P(JobRequestValidation, ReportsTheFirstFailingCheck) {
    const RequestCase& c = GetParam();
    // Built anew for each case, so an edit made by one case cannot leak into the next.
    VoiceOrganizationJobRequest r = request();
    c.change(r);
    switch (c.fails) {
    case Fails::nothing:
        EXPECT_NO_THROW(r.validate());
        break;
    case Fails::organizationError:
        EXPECT_EQ(errorOf<VoiceOrganizationError>([&] { r.validate(); }), c.sentence);
        break;
    case Fails::jobError:
        EXPECT_EQ(errorOf<VoiceOrganizationJobError>([&] { r.validate(); }), c.sentence);
        break;
    }
}

// A request whose JSON text is exactly `bytes` long, padding one note body.
void padTo(VoiceOrganizationJobRequest& r, qsizetype bytes, const QString& unit) {
    // A single note replaces the two default ones, so just one body has to be adjusted to hit the
    // size.
    r.notes = {note(QStringLiteral("n"))};
    // With the body empty, the size measured next covers all the rest of the request, including
    // the quotes around the body.
    r.notes[0].body.clear();
    const qsizetype base = json::canonical(r.toJson()).size();
    // The cost of one unit as written, without the two quotes. It is measured because escaping
    // makes text longer: a slash is written as \/ and takes 2 bytes. That growth is what lets a
    // case reach 131072 bytes of JSON while the raw body stays below 65537 bytes, which is refused
    // by the note limit with another sentence.
    const qsizetype unitBytes = json::canonical(QJsonValue(unit)).size() - 2;
    // Whole units first, then single x characters for the remainder. If 130001 bytes are missing
    // and the unit is a slash, this gives 65000 slashes and one x.
    r.notes[0].body = unit.repeated((bytes - base) / unitBytes) + QStringLiteral("x").repeated((bytes - base) % unitBytes);
    // Guards the arithmetic above, since a size off by one would test the wrong side of the limit.
    // A failed ASSERT leaves only this helper; the calling test still goes on to validate().
    ASSERT_EQ(json::canonical(r.toJson()).size(), bytes);
}

// Most limits are tested from both sides: throughSequence 0 and 9999 pass while -1 and 10000 fail,
// and 100 sources or 32 notes pass while one more fails. Text limits count UTF-8 bytes, not
// characters: 2049 two-byte letters make 4098 bytes and exceed the title limit of 4096. A note
// revision must be above 0 and below the largest 64-bit value. The last cases measure the escaped
// JSON of the whole request, once with slashes and once with control characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobRequestValidation,
    ::testing::Values(
        RequestCase{"valid", [](auto&) {}, Fails::nothing, {}},
        RequestCase{"emptyJobID", [](auto& r) { r.jobID.clear(); }, Fails::organizationError, identitySentence},
        RequestCase{"sessionWithControl", [](auto& r) { r.sessionID = QStringLiteral("s\x01"); }, Fails::organizationError,
                    identitySentence},
        RequestCase{"instructionTooLong", [](auto& r) { r.instructionRevision = QString(201, QLatin1Char('i')); },
                    Fails::organizationError, identitySentence},
        RequestCase{"through0", [](auto& r) { r.throughSequence = 0; }, Fails::nothing, {}},
        RequestCase{"through9999", [](auto& r) { r.throughSequence = 9999; }, Fails::nothing, {}},
        RequestCase{"through10000", [](auto& r) { r.throughSequence = 10000; }, Fails::jobError, boundsSentence},
        RequestCase{"throughNegative", [](auto& r) { r.throughSequence = -1; }, Fails::jobError, boundsSentence},
        RequestCase{"noSources", [](auto& r) { r.sourceItemIDs.clear(); }, Fails::jobError, boundsSentence},
        RequestCase{"sources100", [](auto& r) { r.sourceItemIDs = sources(100); }, Fails::nothing, {}},
        RequestCase{"sources101", [](auto& r) { r.sourceItemIDs = sources(101); }, Fails::jobError, boundsSentence},
        RequestCase{"repeatedSource", [](auto& r) { r.sourceItemIDs.append(QStringLiteral("t-1")); }, Fails::jobError,
                    boundsSentence},
        RequestCase{"canonicallyEquivalentSourcesDiffer",
                    [](auto& r) {
                        // The same visible letter as one code point and as a letter plus a
                        // combining accent. Source identities are compared exactly, so these count
                        // as two different sources.
                        r.sourceItemIDs = {QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301")};
                    },
                    Fails::nothing,
                    {}},
        RequestCase{"notes32", [](auto& r) { r.notes = notes(32); }, Fails::nothing, {}},
        RequestCase{"notes33", [](auto& r) { r.notes = notes(33); }, Fails::jobError, boundsSentence},
        RequestCase{"canonicallyEquivalentNotesRepeat",
                    [](auto& r) {
                        // The same pair as note identities is a repeat, because notes are compared
                        // by canonical equivalence. The two uniqueness checks must not be merged
                        // into one.
                        r.notes = {note(QString::fromUtf8("\u00e9")), note(QString::fromUtf8("e\u0301"))};
                    },
                    Fails::jobError, boundsSentence},
        RequestCase{"boundsBeforeSourceIdentity",
                    [](auto& r) {
                        r.sourceItemIDs = {QString()};
                        // The empty source identity would give the identity sentence by itself.
                        // Getting the bounds sentence shows that the bounds are checked before the
                        // source identities are looked at.
                        r.throughSequence = -1;
                    },
                    Fails::jobError, boundsSentence},
        RequestCase{"badSourceIdentity", [](auto& r) { r.sourceItemIDs.append(QString::fromUtf8("t\u200f")); },
                    Fails::organizationError, identitySentence},
        RequestCase{"badNoteIdentity", [](auto& r) { r.notes.push_back(note(QString())); }, Fails::organizationError,
                    identitySentence},
        RequestCase{"noteRevision0", [](auto& r) { r.notes[0].revision = 0; }, Fails::jobError, noteSentence},
        RequestCase{"noteRevisionMax", [](auto& r) { r.notes[0].revision = std::numeric_limits<qint64>::max(); }, Fails::jobError,
                    noteSentence},
        RequestCase{"emptyNoteAccepted",
                    [](auto& r) {
                        r.notes[0].title.clear();
                        r.notes[0].body.clear();
                        // Notes given as context have upper limits only: empty title, empty body
                        // and even two equal empty labels pass. Labels in a proposed operation
                        // follow stricter rules.
                        r.notes[0].labels = {QString(), QString()};
                    },
                    Fails::nothing,
                    {}},
        RequestCase{"title4096", [](auto& r) { r.notes[0].title = QString(4096, QLatin1Char('t')); }, Fails::nothing, {}},
        RequestCase{"title4097", [](auto& r) { r.notes[0].title = QString(4097, QLatin1Char('t')); }, Fails::jobError,
                    noteSentence},
        RequestCase{"titleMultiByte4098", [](auto& r) { r.notes[0].title = QString::fromUtf8("\u00e9").repeated(2049); },
                    Fails::jobError, noteSentence},
        RequestCase{"body65537", [](auto& r) { r.notes[0].body = QString(65537, QLatin1Char('b')); }, Fails::jobError,
                    noteSentence},
        RequestCase{"label101", [](auto& r) { r.notes[0].labels = {QString(101, QLatin1Char('l'))}; }, Fails::jobError,
                    noteSentence},
        RequestCase{"labels100", [](auto& r) { r.notes[0].labels = sources(100); }, Fails::nothing, {}},
        RequestCase{"labels101", [](auto& r) { r.notes[0].labels = sources(101); }, Fails::jobError, noteSentence},
        RequestCase{"json131072", [](auto& r) { padTo(r, 131072, QStringLiteral("/")); }, Fails::nothing, {}},
        RequestCase{"json131073Slashes", [](auto& r) { padTo(r, 131073, QStringLiteral("/")); }, Fails::jobError, sizeSentence},
        RequestCase{"json131073Newlines", [](auto& r) { padTo(r, 131073, QStringLiteral("\n\x01")); }, Fails::jobError,
                    sizeSentence}),
    test::caseName);

// Fixes the order that lets two requests with the same content in a different order produce the
// same text.
TEST(VoiceOrganizationJobRequest, CanonicalFormSortsSourcesByBytesAndNotesByIdentity) {
    VoiceOrganizationJobRequest r = request();
    r.sourceItemIDs = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B"), QString::fromUtf8("\U0001F600"),
                       QString::fromUtf8("\uffee")};
    // The order is textual, not numeric: note-1 is a prefix of note-10 and comes first, and
    // note-10 comes before note-2.
    r.notes = {note(QStringLiteral("note-2")), note(QStringLiteral("note-10")), note(QStringLiteral("note-1"))};
    // These belong to note-2, which moves to the last place when sorted. They are in reverse order
    // to show that canonical() moves notes but leaves the labels inside them alone.
    r.notes[0].labels = {QStringLiteral("z"), QStringLiteral("a")};
    const VoiceOrganizationJobRequest canonical = r.canonical();
    // Byte order puts U+FFEE before U+1F600, unlike UTF-16 order.
    EXPECT_EQ(canonical.sourceItemIDs, (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"),
                                                    QString::fromUtf8("\uffee"), QString::fromUtf8("\U0001F600")}));
    // ASSERT stops the test here on a wrong count, before the indexes below could run past the
    // end.
    ASSERT_EQ(canonical.notes.size(), 3u);
    EXPECT_EQ(canonical.notes[0].noteID, QStringLiteral("note-1"));
    EXPECT_EQ(canonical.notes[1].noteID, QStringLiteral("note-10"));
    EXPECT_EQ(canonical.notes[2].noteID, QStringLiteral("note-2"));
    EXPECT_EQ(canonical.notes[2].labels, (QStringList{QStringLiteral("z"), QStringLiteral("a")}));
    // Sorting a sorted request changes nothing, so canonical() may be applied more than once.
    EXPECT_EQ(canonical.canonical(), canonical);
    EXPECT_EQ(text(canonical.canonical()), text(canonical));
    // Also shows that canonical() returns a copy and leaves r unsorted, and that equality takes
    // order into account.
    EXPECT_NE(canonical, r);
}

// Object keys are sorted, but arrays keep their order: t-2 stays before t-1 and label b before a.
// Writing does not call canonical(), so a caller who needs equal text for equal content must do
// that first.
TEST(VoiceOrganizationJobRequest, WritesItsGoldenText) {
    VoiceOrganizationJobRequest r = request();
    r.notes.resize(1);
    EXPECT_EQ(text(r),
              QByteArray(R"({"instructionRevision":"voice-instructions-default-v1","jobID":"job-1",)"
                         R"("notes":[{"body":"Body","labels":["b","a"],"noteID":"local-2","revision":3,"title":"Title"}],)"
                         R"("sessionID":"s-1","sourceItemIDs":["t-2","t-1"],"throughSequence":5})"));
    EXPECT_EQ(roundTrip(r), r);
}

TEST(VoiceOrganizationJobStatus, OnlyCommittedNoChangeAndCancelledAreFinal) {
    // Walks the listed raw values, so a status added there is checked too and is expected not to
    // be final until it is named here.
    for (const auto& [status, name] : RawValues<VoiceOrganizationJobStatus>::cases) {
        const bool final = status == VoiceOrganizationJobStatus::committed || status == VoiceOrganizationJobStatus::noChange
                           || status == VoiceOrganizationJobStatus::cancelled;
        EXPECT_EQ(isFinal(status), final) << name;
        // Each written name must read back as the same status, or saved jobs would change state on
        // reading.
        EXPECT_EQ(fromRawValue<VoiceOrganizationJobStatus>(QString::fromLatin1(name)), status);
    }
}

// Fills each optional field, so a field forgotten in toJson() or fromJson() breaks the round trip.
// The job is in review yet has a receipt and a failure: reading does not check the status against
// the other fields.
VoiceOrganizationJob fullJob() {
    VoiceOrganizationJob job;
    job.sequence = 12;
    job.request = request().canonical();
    job.batchID = QStringLiteral("organization-job-") + QStringLiteral("0").repeated(64);
    job.instructions = VoiceInstructionRevision::makeDefault(QStringLiteral("2026-01-31T09:15:02.125Z"));
    job.sourceItems = {{QStringLiteral("t-1"), 4, VoiceTranscriptSpeaker::user, QStringLiteral("Buy milk")}};
    job.status = VoiceOrganizationJobStatus::review;
    job.attempt = 2;
    job.attemptToken = QStringLiteral("attempt-2");
    // The 125 milliseconds are an eighth of a second, which a double holds exactly, so the lease
    // survives the trip through a JSON number unchanged.
    job.leaseExpiresAt = QDateTime(QDate(2026, 1, 31), QTime(9, 16, 2, 125), Qt::UTC);
    // Has to obey the proposal rules, because reading a job validates the proposal inside it.
    job.proposal = VoiceOrganizationProposal(
        {VoiceNoteOperation::append(QStringLiteral("a"), QStringLiteral("local-1"), 3, QStringLiteral("Buy milk."))});
    job.receipt = VoiceOrganizationReceipt{job.batchID,
                                           QStringLiteral("s-1"),
                                           job.instructions.id,
                                           {QStringLiteral("t-1")},
                                           QStringLiteral("2026-01-31T09:16:00.000Z"),
                                           {}};
    job.noChangeExplanation = QStringLiteral("nothing new");
    job.failure = QStringLiteral("The organizer response is too large.");
    job.createdAt = QStringLiteral("2026-01-31T09:15:02.125Z");
    job.updatedAt = QStringLiteral("2026-01-31T09:15:40.000Z");
    return job;
}

TEST(VoiceOrganizationJob, RoundTripsWithEveryOptionalFieldAndWritesTheLeaseAsReferenceSeconds) {
    const VoiceOrganizationJob job = fullJob();
    EXPECT_EQ(roundTrip(job), job);
    // The job has no identity of its own here; id() gives the jobID of its request.
    EXPECT_EQ(job.id(), QStringLiteral("job-1"));
    // 2026-01-31T09:16:02.125Z is 791543762.125 s after 2001-01-01.
    EXPECT_TRUE(text(job).contains(R"("leaseExpiresAt":791543762.125,)")) << text(job).toStdString();

    VoiceOrganizationJob bare = job;
    bare.attemptToken.reset();
    bare.leaseExpiresAt.reset();
    bare.proposal.reset();
    bare.noChangeExplanation.reset();
    bare.receipt.reset();
    bare.failure.reset();
    // An empty optional is left out of the text altogether, not written as null.
    const QByteArray json = text(bare);
    // The quotes in the search keep it to whole JSON strings, so a word such as receipt inside a
    // longer sentence does not count as a key.
    for (const char* key : {"attemptToken", "leaseExpiresAt", "proposal", "noChangeExplanation", "receipt", "failure"})
        EXPECT_FALSE(json.contains(QByteArray(QByteArray("\"") + key + "\""))) << key;
    EXPECT_EQ(roundTrip(bare), bare);
    EXPECT_NE(bare, job);
}

TEST(VoiceOrganizationJob, NestedProposalIsValidatedWhenRead) {
    QJsonObject json = fullJob().toJson();
    // value() hands back a copy, so the changed proposal must be inserted into the job again to
    // take effect.
    QJsonObject proposal = json.value(QStringLiteral("proposal")).toObject();
    proposal.insert(QStringLiteral("schemaVersion"), 2);
    json.insert(QStringLiteral("proposal"), proposal);
    // The error is the proposal's own type and sentence, passed on by the job reader without being
    // turned into a decoding error.
    EXPECT_EQ(errorOf<VoiceOrganizationError>([&] { VoiceOrganizationJob::fromJson(json); }),
              QString::fromUtf8("An organization batch must contain 1\u201316 supported operations."));
    // Null reads the same as an absent key for optional fields, and the unknown key is ignored. A
    // proposal, by contrast, refuses unknown keys.
    json.insert(QStringLiteral("proposal"), QJsonValue::Null);
    json.insert(QStringLiteral("leaseExpiresAt"), QJsonValue::Null);
    json.insert(QStringLiteral("unknown"), 1);
    const VoiceOrganizationJob read = VoiceOrganizationJob::fromJson(json);
    EXPECT_FALSE(read.proposal);
    EXPECT_FALSE(read.leaseExpiresAt);
    // The same object was read without error just above, so the missing attempt alone causes the
    // failure: that field is required and has no default.
    json.remove(QStringLiteral("attempt"));
    EXPECT_THROW(VoiceOrganizationJob::fromJson(json), DecodingError);
}

// invalid() passes its caller's message through, while the other cases carry fixed sentences.
TEST(VoiceOrganizationJobError, DescribesEachCaseWithItsSentence) {
    EXPECT_EQ(VoiceOrganizationJobError::invalid(QStringLiteral("m")).description(), QStringLiteral("m"));
    EXPECT_EQ(VoiceOrganizationJobError::missing().description(), QStringLiteral("This organization job could not be found."));
    EXPECT_EQ(VoiceOrganizationJobError::staleAttempt().description(),
              QStringLiteral("This organization attempt expired or was replaced. Its result was not applied."));
    EXPECT_EQ(VoiceOrganizationJobError::cancelled().description(),
              QStringLiteral("This organization job was cancelled. No new changes were applied."));
    EXPECT_EQ(VoiceOrganizationJobError::notReviewable().description(),
              QStringLiteral("This organization job has no pending proposal to approve."));
    EXPECT_EQ(VoiceOrganizationJobError::notRetryable().description(),
              QStringLiteral("This organization job cannot be retried in its current state."));
}

} // namespace
} // namespace vellora
