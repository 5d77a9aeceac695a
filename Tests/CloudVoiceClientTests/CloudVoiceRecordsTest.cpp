/*
 * Feeds hand-written JSON through record::parse into the fromJson readers of the voice records and
 * checks which shapes they take and which they refuse with DecodingError. Two builders supply a
 * complete session and a nearly complete source, and the tests vary a single part, so a refusal
 * can be traced to it. Some tests go past decoding: a source is compared with the manifest of a
 * generated WAV part, a record result tells whether its notes were saved, and service times become
 * QDateTime values.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceHistory.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSession.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSnapshot.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSource.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceUploadCapability.h"
#include "VelloraSupport/DecodingError.h"
#include "VelloraSupport/RecordJson.h"

#include "CloudVoiceClientTests/CloudVoiceTestSupport.h"

#include "TestCases.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test::voice;

namespace {

// An edit is written as old text, a bar and new text, split at the first bar. For example,
// "revision":1|"revision":1.5 turns the revision into 1.5. With nothing after the bar the old text
// is deleted, and an empty edit changes nothing. Old text that is not found leaves the session
// valid, so an edit must copy the spacing here exactly.
QByteArray sessionJson(const QByteArray& change = {}) {
    QByteArray text = R"({"id":"5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f","operationId":"op","mode":"record","language":"auto",)"
                      R"("instructions":"","state":"capturing","revision":1,"eventSequence":2,"sourceBytes":3,"sourceSamples":4,)"
                      R"("createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z","extra":{"ignored":true}})";
    if (!change.isEmpty()) text.replace(change.left(change.indexOf('|')), change.mid(change.indexOf('|') + 1));
    return text;
}

// The object is left open for the tail, which must start with a comma, and the closing brace is
// added after it. The length 48044 is 44 header bytes plus the 48000 sample bytes of the part that
// the matching test makes.
QByteArray sourceJson(const QByteArray& tail) {
    return R"({"id":"1b2c3d4e-5f60-4718-a9b0-c1d2e3f4a5b6","sessionId":"s","ordinal":0,"byteLength":48044,"sha256":"h",)"
           R"("contentType":"audio/wav")"
           + tail + "}";
}

TEST(VoiceRecords, SessionReadsStrictly) {
    const CloudVoiceSession session = CloudVoiceSession::fromJson(record::parse(sessionJson()));
    EXPECT_EQ(session.eventSequence, 2);
    EXPECT_EQ(session.updatedAt, QStringLiteral("2026-01-02T03:04:05Z"));
    // The edit takes the comma along with the field, so the text stays well-formed JSON and only
    // the missing updatedAt can be the cause.
    EXPECT_THROW(CloudVoiceSession::fromJson(record::parse(sessionJson(R"(,"updatedAt":"2026-01-02T03:04:05Z"|)"))),
                 DecodingError);
    EXPECT_THROW(CloudVoiceSession::fromJson(record::parse(sessionJson(R"("revision":1|"revision":"1")"))), DecodingError);
    EXPECT_THROW(CloudVoiceSession::fromJson(record::parse(sessionJson(R"("revision":1|"revision":1.5)"))), DecodingError);
    EXPECT_THROW(CloudVoiceSession::fromJson(record::parse(sessionJson(R"("state":"capturing"|"state":null)"))), DecodingError);
    // A list with one bad element fails the whole page.
    EXPECT_THROW(CloudVoiceSessionPage::fromJson(record::parse("{\"sessions\":[" + sessionJson() + ",7],\"hasMore\":false}")),
                 DecodingError);
    EXPECT_EQ(
        CloudVoiceSessionPage::fromJson(record::parse("{\"sessions\":[" + sessionJson() + "],\"cursor\":null,\"hasMore\":false}"))
            .cursor,
        std::nullopt);
}

TEST(VoiceRecords, SourceOptionalsMayBeMissingOrNull) {
    for (const QByteArray& tail :
         {QByteArray(R"(,"state":"pending")"), QByteArray(R"(,"state":"pending","sampleCount":null,"verifiedAt":null)")}) {
        const CloudVoiceSource source = CloudVoiceSource::fromJson(record::parse(sourceJson(tail)));
        EXPECT_EQ(source.sampleCount, std::nullopt);
        EXPECT_EQ(source.verifiedAt, std::nullopt);
    }
    // Optional covers absence and null; a count written as text is still refused.
    EXPECT_THROW(CloudVoiceSource::fromJson(record::parse(sourceJson(R"(,"state":"pending","sampleCount":"1")"))), DecodingError);
}

TEST(VoiceRecords, SnapshotOptionalPartsAndRequiredSources) {
    const QByteArray session = sessionJson();
    const CloudVoiceSnapshot snapshot =
        CloudVoiceSnapshot::fromJson(record::parse("{\"session\":" + session + ",\"sources\":[],\"job\":null}"));
    EXPECT_EQ(snapshot.job, std::nullopt);
    EXPECT_EQ(snapshot.recordResult, std::nullopt);
    // An empty sources array was accepted above, but leaving the key out is refused.
    EXPECT_THROW(CloudVoiceSnapshot::fromJson(record::parse("{\"session\":" + session + "}")), DecodingError);
    // A job that is present must decode fully; a broken one is not read as absent.
    EXPECT_THROW(
        CloudVoiceSnapshot::fromJson(record::parse("{\"session\":" + session + ",\"sources\":[],\"job\":{\"state\":\"x\"}}")),
        DecodingError);
    EXPECT_THROW(CloudVoiceSnapshot::fromJson(record::parse("[]")), DecodingError);
}

struct MatchCase {
    const char* name;
    QByteArray tail;
    bool matches;
};

class VoiceSourceMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(VoiceSourceMatch, NeedsTheManifestsPartAndAnExactSampleCountOnceVerified) {
    const QByteArray wave = makeWave(48'000);
    const CloudVoiceSourceManifest manifest(sourceID, 0, wave);
    QByteArray text = sourceJson(GetParam().tail);
    // The builder's hash is just "h", so the manifest's own hash takes its place and both describe
    // the same bytes.
    text.replace("\"sha256\":\"h\"", QByteArray("\"sha256\":\"" + manifest.sha256.toUtf8() + "\""));
    const CloudVoiceSource source = CloudVoiceSource::fromJson(record::parse(text));
    EXPECT_EQ(source.matches(manifest, QStringLiteral("s")), GetParam().matches);
    // The session is part of the match: a different one fails even in rows that match for "s".
    EXPECT_FALSE(source.matches(manifest, QStringLiteral("t")));
}

// At two bytes a sample, 48000 sample bytes hold 24000 samples, so 24001 fails for a verified
// source, as does no count at all. A pending source needs no count yet, and a failed one is
// refused even with the right count.
INSTANTIATE_TEST_SUITE_P(Cases, VoiceSourceMatch,
                         ::testing::Values(MatchCase{"verifiedWithSampleCount", R"(,"state":"verified","sampleCount":24000)",
                                                     true},
                                           MatchCase{"verifiedOneSampleOff", R"(,"state":"verified","sampleCount":24001)", false},
                                           MatchCase{"verifiedWithoutSampleCount", R"(,"state":"verified")", false},
                                           MatchCase{"pendingWithoutSampleCount", R"(,"state":"pending")", true},
                                           MatchCase{"failed", R"(,"state":"failed","sampleCount":24000)", false}),
                         vellora::test::caseName);

TEST(VoiceRecords, NotesSavedOnlyForASavedBatchWithNotesNotUndone) {
    const auto result = [](const char* text) { return CloudRecordResult::fromJson(record::parse(text)); };
    // The three results that follow each change one field of this one, so each field alone is
    // enough to turn the answer to false.
    EXPECT_TRUE(result(R"({"disposition":"saved","batchID":"b","noteIDs":["n"],"undone":false})").notesSaved());
    EXPECT_FALSE(result(R"({"disposition":"saved","batchID":"b","noteIDs":["n"],"undone":true})").notesSaved());
    EXPECT_FALSE(result(R"({"disposition":"saved","batchID":"b","noteIDs":[],"undone":false})").notesSaved());
    EXPECT_FALSE(result(R"({"disposition":"no_speech","batchID":"b","noteIDs":["n"],"undone":false})").notesSaved());
    // The throw comes from decoding a number among the note IDs, before notesSaved is reached.
    EXPECT_THROW(result(R"({"disposition":"saved","batchID":"b","noteIDs":[1],"undone":false})"), DecodingError);
}

TEST(VoiceRecords, HistoryAndUndoReceipts) {
    const QByteArray receipt =
        R"({"schemaVersion":1,"batchID":"b","sessionID":"s","kind":"k","disposition":"saved","sequence":"3",)"
        R"("createdAt":"t","changes":[{"noteID":"n","title":"T","revision":2,"operationIDs":["o"]}]})";
    const QByteArray undo = R"({"schemaVersion":1,"batchID":"b","sessionID":"s","operationId":"o","createdAt":"t",)"
                            R"("changes":[{"noteID":"n","revision":3,"trashed":true}]})";
    const CloudVoiceHistory history = CloudVoiceHistory::fromJson(record::parse(
        "{\"data\":[{\"receipt\":" + receipt + ",\"undo\":" + undo + "},{\"receipt\":" + receipt + "}],\"hasMore\":false}"));
    ASSERT_EQ(history.data.size(), 2u);
    EXPECT_EQ(history.data[0].receipt.changes.at(0).previousRevision, std::nullopt);
    ASSERT_TRUE(history.data[0].undo);
    EXPECT_TRUE(history.data[0].undo->changes.at(0).trashed);
    EXPECT_FALSE(history.data[1].undo);
    // The copy keeps the rest of the receipt valid, so one revision given as text, deep inside a
    // change, is what fails the whole history.
    QByteArray badChange = receipt;
    badChange.replace("\"revision\":2", "\"revision\":\"2\"");
    EXPECT_THROW(CloudVoiceHistory::fromJson(record::parse("{\"data\":[{\"receipt\":" + badChange + "}],\"hasMore\":false}")),
                 DecodingError);
}

TEST(VoiceRecords, UploadCapabilityHeadersMustAllBeTexts) {
    const CloudVoiceUploadEnvelope envelope = CloudVoiceUploadEnvelope::fromJson(
        record::parse(R"({"upload":{"method":"PUT","url":"https://x","headers":{"content-type":"audio/wav"},"expiresAt":"t"}})"));
    EXPECT_EQ(envelope.upload.headers.at(QStringLiteral("content-type")), QStringLiteral("audio/wav"));
    // A header value of 100 without quotes is not converted to text.
    EXPECT_THROW(CloudVoiceUploadEnvelope::fromJson(record::parse(
                     R"({"upload":{"method":"PUT","url":"https://x","headers":{"content-length":100},"expiresAt":"t"}})")),
                 DecodingError);
}

TEST(VoiceRecords, ServiceDatesReadWithAndWithoutFractions) {
    EXPECT_EQ(cloudVoiceDate(QStringLiteral("2026-01-02T03:04:05Z")), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(cloudVoiceDate(QStringLiteral("2026-01-02T03:04:05.678Z")),
              QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    // A date without a time gives no value instead of midnight, and does not throw.
    EXPECT_EQ(cloudVoiceDate(QStringLiteral("2026-01-02")), std::nullopt);
}

} // namespace
