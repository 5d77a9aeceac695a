/*
 * Drives the cloud voice client against a fake service and checks both what it sends and what it
 * accepts back. Successful calls run through the service's own routes, while the answer and status
 * tables replace one answer with a prepared record and compare the resulting sentence. Refusal
 * tests also count requests, to prove that bad arguments, unusable tokens and early stops never
 * reach the network. The record builders at the top produce well-formed JSON, and each case spoils
 * one aspect of it. The last tests cover the tie between a client, its account and the stored
 * token.
 */
#include "CloudVoiceClientTests/CloudVoiceServiceFixture.h"
#include "VelloraCloudIntegrationTests/BearerTokenCases.h"
#include "DroppingServer.h"
#include "TestCases.h"

#include "VelloraSupport/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vellora;
using namespace vellora::test;
using namespace vellora::test::voice;

namespace {

// Contains the letters a to f in lower case, so toUpper() gives a different string that the client
// must refuse.
const QString operationID = QStringLiteral("3c4d5e6f-7a8b-4c9d-8e0f-1a2b3c4d5e6f");
const QString sessionID = QStringLiteral("6d7e8f90-a1b2-4c3d-9e4f-5a6b7c8d9e0f");
const std::string sessionsPath = "/api/v1/voice/sessions";
// Built from the two constants above, which must stay above it: objects at this scope are
// initialised in the order they are written.
const std::string sessionPath = sessionsPath + "/" + sessionID.toStdString();
const std::string invalidIdentifier = "Invalid voice session identifier.";

// A complete session that the client accepts. Tests pass another id or language to get an answer
// that is well formed but does not match the request.
QJsonObject sessionRecord(const QString& id = sessionID, const QString& language = QStringLiteral("auto")) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("operationId"), operationID},
                       {QStringLiteral("mode"), QStringLiteral("record")},
                       {QStringLiteral("language"), language},
                       {QStringLiteral("instructions"), QString()},
                       {QStringLiteral("state"), QStringLiteral("queued")},
                       {QStringLiteral("revision"), 1},
                       {QStringLiteral("eventSequence"), 1},
                       {QStringLiteral("sourceBytes"), 0},
                       {QStringLiteral("sourceSamples"), 0},
                       {QStringLiteral("createdAt"), QStringLiteral("2026-01-02T03:04:05Z")},
                       {QStringLiteral("updatedAt"), QStringLiteral("2026-01-02T03:04:05Z")}};
}

// The digest has the right form, 64 lower-case hex digits, but belongs to no real wave. The
// session argument lets a case attach the source to a foreign recording.
QJsonObject sourceRecord(const QString& id, qint64 ordinal, const QString& session = sessionID) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("sessionId"), session},
                       {QStringLiteral("ordinal"), ordinal},
                       {QStringLiteral("byteLength"), 46},
                       {QStringLiteral("sha256"), QString(64, QLatin1Char('a'))},
                       {QStringLiteral("contentType"), QStringLiteral("audio/wav")},
                       {QStringLiteral("state"), QStringLiteral("pending")}};
}

// A lower-case version-4 identifier made from a number.
QString identifier(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

FakeService::Response ok(const QJsonObject& body) {
    return FakeService::Response::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

// Builds a list answer with ids counted from 0. With repeatFrom set, each later entry reuses that
// id: page(50, Undefined, false, 48) gives ids 0 to 48 and then 48 again, so the page keeps an
// allowed length and fails only for the repeat.
QJsonObject page(int count, const QJsonValue& cursor = QJsonValue::Undefined, bool hasMore = false, int repeatFrom = -1) {
    QJsonArray sessions;
    for (int i = 0; i < count; ++i)
        sessions.append(sessionRecord(identifier(repeatFrom >= 0 && i > repeatFrom ? repeatFrom : i)));
    QJsonObject body{{QStringLiteral("sessions"), sessions}, {QStringLiteral("hasMore"), hasMore}};
    // An undefined cursor leaves the field out altogether, which in JSON is not the same as
    // sending null.
    if (!cursor.isUndefined()) body.insert(QStringLiteral("cursor"), cursor);
    return body;
}

// Wraps the sources around the standard session. Like the cursor in page(), recordResult is left
// out unless a value is given.
QJsonObject snapshotWith(const QJsonArray& sources, const QJsonValue& recordResult = QJsonValue::Undefined) {
    QJsonObject body{{QStringLiteral("session"), sessionRecord()}, {QStringLiteral("sources"), sources}};
    if (!recordResult.isUndefined()) body.insert(QStringLiteral("recordResult"), recordResult);
    return body;
}

// One history entry with an empty change list. Its sequence is a string, as are the history
// cursors used in these tests.
QJsonObject historyEntry(const QString& session = sessionID) {
    return QJsonObject{{QStringLiteral("receipt"), QJsonObject{{QStringLiteral("schemaVersion"), 1},
                                                               {QStringLiteral("batchID"), QStringLiteral("b1")},
                                                               {QStringLiteral("sessionID"), session},
                                                               {QStringLiteral("kind"), QStringLiteral("record")},
                                                               {QStringLiteral("disposition"), QStringLiteral("saved")},
                                                               {QStringLiteral("sequence"), QStringLiteral("3")},
                                                               {QStringLiteral("createdAt"), QStringLiteral("t")},
                                                               {QStringLiteral("changes"), QJsonArray()}}}};
}

// Replaces the empty change list with a single change to the given note, so a case can vary only
// the note identifier.
QJsonObject withNote(QJsonObject entry, const QString& note) {
    QJsonObject receipt = entry.value(QStringLiteral("receipt")).toObject();
    receipt.insert(QStringLiteral("changes"), QJsonArray{QJsonObject{{QStringLiteral("noteID"), note},
                                                                     {QStringLiteral("title"), QStringLiteral("T")},
                                                                     {QStringLiteral("revision"), 2},
                                                                     {QStringLiteral("operationIDs"), QJsonArray()}}});
    // toObject() returned a copy, so the edited receipt has to be put back or the entry would keep
    // its empty list.
    entry.insert(QStringLiteral("receipt"), receipt);
    return entry;
}

// The entries are identical, since the tests using this vary only their number, the cursor and
// hasMore.
QJsonObject history(int entries, const QJsonValue& nextCursor = QJsonValue::Undefined, bool hasMore = false) {
    QJsonArray data;
    for (int i = 0; i < entries; ++i) data.append(historyEntry());
    QJsonObject body{{QStringLiteral("data"), data}, {QStringLiteral("hasMore"), hasMore}};
    if (!nextCursor.isUndefined()) body.insert(QStringLiteral("nextCursor"), nextCursor);
    return body;
}

class VoiceSessionOperations : public VoiceServiceFixture {};

// Walks one recording through the client's operations in sequence. Later calls use the id returned
// by the first create, so the order matters.
TEST_F(VoiceSessionOperations, EveryOperationRoundTripsThroughTheService) {
    const CloudVoiceClient voice = client();
    const CloudVoiceSession created = runTask(voice.create(operationID, QStringLiteral("ro"), QString()));
    EXPECT_EQ(created.language, QStringLiteral("ro"));
    EXPECT_EQ(created.instructions, QString());
    // The same operation names the same session.
    EXPECT_EQ(runTask(voice.create(operationID, QStringLiteral("ro"), QString())).id, created.id);
    const auto requests = fake.requests();
    // Stops the test here if nothing was sent, because the next lines index the first request.
    ASSERT_FALSE(requests.empty());
    // The exact text fixes the field order and shows that mode is sent as record and that empty
    // instructions are sent rather than dropped.
    EXPECT_EQ(requests[0].body, "{\"operationId\":\"" + operationID.toStdString()
                                    + "\",\"mode\":\"record\",\"language\":\"ro\",\"instructions\":\"\"}");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + accountToken.toStdString());
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");

    const CloudVoiceSessionPage listed = runTask(voice.sessions());
    // One session although create ran twice: the second call with the same operation added
    // nothing.
    ASSERT_EQ(listed.sessions.size(), 1u);
    EXPECT_FALSE(listed.hasMore);
    const CloudVoiceSnapshot snapshot = runTask(voice.snapshot(created.id));
    EXPECT_EQ(snapshot.session.id, created.id);
    // The snapshot request carries no body, and so no content type either.
    EXPECT_EQ(fake.requests().back().header("Content-Type"), "");
    EXPECT_EQ(runTask(voice.closeInput(created.id)).state, QStringLiteral("queued"));
    EXPECT_EQ(runTask(voice.cancel(created.id)).state, QStringLiteral("cancelled"));
    EXPECT_EQ(runTask(voice.retry(created.id)).id, created.id);
    // retry has nothing to say but still posts an empty JSON object.
    EXPECT_EQ(fake.requests().back().body, "{}");
    // 31 is the highest generation the client sends; the refusal cases show 32 being turned away.
    runTask(voice.resume(created.id, operationID, 31));
    EXPECT_EQ(fake.requests().back().body, "{\"operationId\":\"" + operationID.toStdString() + "\",\"expectedGeneration\":31}");
    EXPECT_TRUE(runTask(voice.history(created.id, QStringLiteral("10"))).data.empty());
    // The page size of 25 is added by the client, and the cursor travels as beforeSequence. The
    // answer checks hold the service to the same 25.
    EXPECT_EQ(fake.requests().back().target,
              "/api/v1/voice/sessions/" + created.id.toStdString() + "/changes?limit=25&beforeSequence=10");
    // The batch name mixes letters, a digit, an underscore and a hyphen, which are all allowed. A
    // dot is not, as a refusal case shows.
    const CloudVoiceUndoReceipt undone = runTask(voice.undo(created.id, QStringLiteral("batch_1-A"), operationID));
    EXPECT_EQ(undone.batchID, QStringLiteral("batch_1-A"));
    // Only the operation is in the body; the batch is named in the request path.
    EXPECT_EQ(fake.requests().back().body, "{\"operationId\":\"" + operationID.toStdString() + "\"}");
}

// 16 KB means 16 * 1024 = 16,384 bytes, and the limit itself is still allowed. Each letter here
// takes one byte in UTF-8.
TEST_F(VoiceSessionOperations, InstructionsOfExactly16KBAreSent) {
    runTask(client().create(operationID, QStringLiteral("en"), QString(16'384, QLatin1Char('i'))));
    EXPECT_EQ(fake.requestCount(), 1u);
}

// One call with a bad argument and the sentence it must fail with.
struct RefusalCase {
    const char* name;
    std::function<QCoro::Task<>(const CloudVoiceClient&)> call;
    std::string sentence;
};

// Operations return tasks of different result types; this drops the result so that one function
// type can hold them all. Taking the task by value keeps it alive in the coroutine frame until it
// finishes, and an exception from it still reaches the caller.
QCoro::Task<> discard(auto task) { co_await std::move(task); }

class VoiceOperationRefusal : public VoiceServiceFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(VoiceOperationRefusal, SendsNothing) {
    const CloudVoiceClient voice = client();
    // Status 0 marks a failure found by the client itself, with no HTTP answer behind it.
    EXPECT_EQ(failureOf([&] { runTask(GetParam().call(voice)); }), (VoiceFailure{GetParam().sentence, 0}));
    EXPECT_EQ(fake.requestCount(), 0u);
}

// One sentence covers an unsupported language, instructions that are too long and instructions
// holding a NUL, so the cases below share it.
const std::string languageSentence = "Choose automatic, English or Romanian transcription and instructions under 16 KB.";
const std::string historyCursor = "Invalid voice history cursor.";
const std::string batchSentence = "Invalid saved-note batch.";

// Each case spoils a single argument and leaves the others valid. Identifiers fail for upper case
// or for an unaccepted version digit, the first digit of the third group. History cursors must be
// plain positive decimal numbers: a leading zero, a plus sign, zero and an empty string are all
// refused. An empty cursor is therefore not a way to ask for the first page; leaving the argument
// out is.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceOperationRefusal,
    ::testing::Values(
        RefusalCase{"createUpperCaseOperation",
                    [](const CloudVoiceClient& c) { return discard(c.create(operationID.toUpper(), QStringLiteral("en"), {})); },
                    invalidIdentifier},
        RefusalCase{"createGerman",
                    [](const CloudVoiceClient& c) { return discard(c.create(operationID, QStringLiteral("de"), {})); },
                    languageSentence},
        RefusalCase{"createLongInstructions",
                    [](const CloudVoiceClient& c) {
                        // 16,383 letters and one é make 16,384 characters but 16,385 UTF-8 bytes,
                        // since é takes two. The refusal proves that the limit counts bytes.
                        return discard(
                            c.create(operationID, QStringLiteral("en"), QString(16'383, QLatin1Char('i')) + QStringLiteral("é")));
                    },
                    languageSentence},
        RefusalCase{"createNul",
                    [](const CloudVoiceClient& c) {
                        // The NUL is appended as a QChar, so it is certainly part of the string
                        // and not taken for its end.
                        return discard(c.create(operationID, QStringLiteral("en"), QStringLiteral("a") + QChar(u'\0')));
                    },
                    languageSentence},
        RefusalCase{
            "listVersion0Cursor",
            [](const CloudVoiceClient& c) { return discard(c.sessions(QStringLiteral("00000000-0000-0000-8000-000000000001"))); },
            invalidIdentifier},
        RefusalCase{
            "snapshotVersion9",
            [](const CloudVoiceClient& c) { return discard(c.snapshot(QStringLiteral("6d7e8f90-a1b2-9c3d-9e4f-5a6b7c8d9e0f"))); },
            invalidIdentifier},
        RefusalCase{"cancelUpperCase", [](const CloudVoiceClient& c) { return discard(c.cancel(sessionID.toUpper())); },
                    invalidIdentifier},
        RefusalCase{"resume32", [](const CloudVoiceClient& c) { return discard(c.resume(sessionID, operationID, 32)); },
                    "This recording cannot start another paid continuation."},
        RefusalCase{"resumeMinusOne", [](const CloudVoiceClient& c) { return discard(c.resume(sessionID, operationID, -1)); },
                    "This recording cannot start another paid continuation."},
        RefusalCase{"historyLeadingZero",
                    [](const CloudVoiceClient& c) { return discard(c.history(sessionID, QStringLiteral("010"))); },
                    historyCursor},
        RefusalCase{"historyPlus", [](const CloudVoiceClient& c) { return discard(c.history(sessionID, QStringLiteral("+10"))); },
                    historyCursor},
        RefusalCase{"historyZero", [](const CloudVoiceClient& c) { return discard(c.history(sessionID, QStringLiteral("0"))); },
                    historyCursor},
        RefusalCase{"historyEmpty", [](const CloudVoiceClient& c) { return discard(c.history(sessionID, QString())); },
                    historyCursor},
        RefusalCase{
            "undoLongBatch",
            [](const CloudVoiceClient& c) { return discard(c.undo(sessionID, QString(129, QLatin1Char('b')), operationID)); },
            batchSentence},
        RefusalCase{"undoDottedBatch",
                    [](const CloudVoiceClient& c) { return discard(c.undo(sessionID, QStringLiteral("a.b"), operationID)); },
                    batchSentence}),
    vellora::test::caseName);

// A prepared answer for one path, the call that receives it, and the sentence that must result.
struct AnswerCase {
    const char* name;
    std::string path;
    FakeService::Response answer;
    std::function<QCoro::Task<>(const CloudVoiceClient&)> call;
    std::string sentence; // "no error" when the answer is accepted
};

class VoiceAnswerCheck : public VoiceServiceFixture, public ::testing::WithParamInterface<AnswerCase> {};

// The request itself is valid in these cases, so the outcome depends only on how the client judges
// the answer.
TEST_P(VoiceAnswerCheck, HoldsTheAnswerToWhatWasAsked) {
    const AnswerCase& c = GetParam();
    // Whichever method the operation uses.
    fake.respondOnce("GET", c.path, c.answer);
    // The call uses one of the two methods, and the answer prepared for the other is simply left
    // over.
    fake.respondOnce("POST", c.path, c.answer);
    const CloudVoiceClient voice = client();
    // Only the message is compared; the status is not part of this check.
    EXPECT_EQ(failureOf([&] { runTask(c.call(voice)); }).message, c.sentence);
}

const std::string pagination = "Cloud session pagination could not continue.";
// Expected for a snapshot of another session and also for a bad source list: too many sources, a
// repeated ordinal or a source from another session.
const std::string differentRecording = "The service returned a different recording. Your source was kept.";

// Ids and ordinals both run from 0, so 64 sources end at ordinal 63, the last one a manifest
// allows, and 65 go one past it.
QJsonArray sources(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) list.append(sourceRecord(identifier(i), i));
    return list;
}

QJsonObject recordResult(const QJsonArray& notes) {
    return QJsonObject{{QStringLiteral("disposition"), QStringLiteral("saved")},
                       {QStringLiteral("batchID"), QStringLiteral("b")},
                       {QStringLiteral("noteIDs"), notes},
                       {QStringLiteral("undone"), false}};
}

// With repeat set, every entry is the same valid identifier, so notes(2, true) is short enough and
// well formed but holds a duplicate.
QJsonArray notes(int count, bool repeat = false) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) list.append(identifier(repeat ? 0 : i));
    return list;
}

// Names the session, batch b1 and operation that the undo cases ask for, which leaves the schema
// version as the only thing that can be wrong.
QJsonObject undoReceipt(qint64 schemaVersion) {
    return QJsonObject{{QStringLiteral("schemaVersion"), schemaVersion},   {QStringLiteral("batchID"), QStringLiteral("b1")},
                       {QStringLiteral("sessionID"), sessionID},           {QStringLiteral("operationId"), operationID},
                       {QStringLiteral("createdAt"), QStringLiteral("t")}, {QStringLiteral("changes"), QJsonArray()}};
}

// A valid identifier far from the small numbers page() gives its sessions, so the cursor never
// equals a listed id.
const QString cursorA = identifier(900);

// The limits are tested from both sides where possible: 50 sessions, 64 sources and 25 history
// entries pass, and one more fails. In a session list the cursor and hasMore must come together,
// and a cursor is refused on an empty page. A page that returns the cursor it was asked with is
// refused as well, because following it would fetch the same page forever. Records must also
// belong to the session asked for, and note identifiers are checked even deep inside a history
// receipt.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceAnswerCheck,
    ::testing::Values(
        AnswerCase{"createOtherLanguage", sessionsPath,
                   ok(QJsonObject{{QStringLiteral("session"), sessionRecord(sessionID, QStringLiteral("en"))}}),
                   [](const CloudVoiceClient& c) { return discard(c.create(operationID, QStringLiteral("auto"), {})); },
                   "The service returned a different recording. The original request can be retried safely."},
        AnswerCase{"listEmptyPage", sessionsPath, ok(page(0)), [](const CloudVoiceClient& c) { return discard(c.sessions()); },
                   "no error"},
        AnswerCase{"listFifty", sessionsPath, ok(page(50)), [](const CloudVoiceClient& c) { return discard(c.sessions()); },
                   "no error"},
        AnswerCase{"listFiftyOne", sessionsPath, ok(page(51)), [](const CloudVoiceClient& c) { return discard(c.sessions()); },
                   pagination},
        AnswerCase{"listRepeatedSession", sessionsPath, ok(page(50, QJsonValue::Undefined, false, 48)),
                   [](const CloudVoiceClient& c) { return discard(c.sessions()); }, pagination},
        AnswerCase{"listCursorWithoutMore", sessionsPath, ok(page(2, cursorA, false)),
                   [](const CloudVoiceClient& c) { return discard(c.sessions()); }, pagination},
        AnswerCase{"listMoreWithoutCursor", sessionsPath, ok(page(2, QJsonValue::Undefined, true)),
                   [](const CloudVoiceClient& c) { return discard(c.sessions()); }, pagination},
        AnswerCase{"listCursorOnEmptyPage", sessionsPath, ok(page(0, cursorA, true)),
                   [](const CloudVoiceClient& c) { return discard(c.sessions()); }, pagination},
        AnswerCase{"listSameCursor", sessionsPath, ok(page(2, cursorA, true)),
                   [](const CloudVoiceClient& c) { return discard(c.sessions(cursorA)); },
                   "Cloud session pagination repeated a page."},
        AnswerCase{"listMalformedCursor", sessionsPath, ok(page(2, QStringLiteral("next"), true)),
                   [](const CloudVoiceClient& c) { return discard(c.sessions()); }, invalidIdentifier},
        AnswerCase{
            "snapshotOtherSession", sessionPath,
            ok(QJsonObject{{QStringLiteral("session"), sessionRecord(identifier(1))}, {QStringLiteral("sources"), QJsonArray()}}),
            [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); }, differentRecording},
        AnswerCase{"snapshot64Sources", sessionPath, ok(snapshotWith(sources(64))),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); }, "no error"},
        AnswerCase{"snapshot65Sources", sessionPath, ok(snapshotWith(sources(65))),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); }, differentRecording},
        AnswerCase{"snapshotTwoOrdinalZero", sessionPath,
                   ok(snapshotWith(QJsonArray{sourceRecord(identifier(1), 0), sourceRecord(identifier(2), 0)})),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); }, differentRecording},
        AnswerCase{"snapshotForeignSource", sessionPath,
                   ok(snapshotWith(QJsonArray{sourceRecord(identifier(1), 0, identifier(7))})),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); }, differentRecording},
        AnswerCase{"snapshotUpperCaseSource", sessionPath, ok(snapshotWith(QJsonArray{sourceRecord(sourceID.toUpper(), 0)})),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); }, invalidIdentifier},
        AnswerCase{"snapshot17Notes", sessionPath, ok(snapshotWith(QJsonArray(), recordResult(notes(17)))),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); }, "Invalid saved-note receipt."},
        AnswerCase{"snapshotRepeatedNote", sessionPath, ok(snapshotWith(QJsonArray(), recordResult(notes(2, true)))),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); }, "Invalid saved-note receipt."},
        AnswerCase{"snapshotMalformedNote", sessionPath,
                   ok(snapshotWith(QJsonArray(), recordResult(QJsonArray{QStringLiteral("n")}))),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); }, invalidIdentifier},
        AnswerCase{"cancelOtherSession", sessionPath + "/cancel",
                   ok(QJsonObject{{QStringLiteral("session"), sessionRecord(identifier(1))}}),
                   [](const CloudVoiceClient& c) { return discard(c.cancel(sessionID)); },
                   "The service returned a different recording."},
        AnswerCase{"history25", sessionPath + "/changes", ok(history(25, QStringLiteral("2"), true)),
                   [](const CloudVoiceClient& c) { return discard(c.history(sessionID)); }, "no error"},
        AnswerCase{"history26", sessionPath + "/changes", ok(history(26)),
                   [](const CloudVoiceClient& c) { return discard(c.history(sessionID)); }, "Invalid voice history page."},
        AnswerCase{"historyForeignEntry", sessionPath + "/changes",
                   ok(QJsonObject{{QStringLiteral("data"), QJsonArray{historyEntry(identifier(3))}},
                                  {QStringLiteral("hasMore"), false}}),
                   [](const CloudVoiceClient& c) { return discard(c.history(sessionID)); }, "Invalid voice history page."},
        AnswerCase{"historyMalformedNote", sessionPath + "/changes",
                   ok(QJsonObject{{QStringLiteral("data"), QJsonArray{withNote(historyEntry(), QStringLiteral("N-1"))}},
                                  {QStringLiteral("hasMore"), false}}),
                   [](const CloudVoiceClient& c) { return discard(c.history(sessionID)); }, invalidIdentifier},
        AnswerCase{"historyWellFormedNote", sessionPath + "/changes",
                   ok(QJsonObject{{QStringLiteral("data"), QJsonArray{withNote(historyEntry(), identifier(5))}},
                                  {QStringLiteral("hasMore"), false}}),
                   [](const CloudVoiceClient& c) { return discard(c.history(sessionID)); }, "no error"},
        AnswerCase{"historyMoreWithoutCursor", sessionPath + "/changes", ok(history(1, QJsonValue::Undefined, true)),
                   [](const CloudVoiceClient& c) { return discard(c.history(sessionID)); }, "Invalid voice history page."},
        AnswerCase{"historySameCursor", sessionPath + "/changes", ok(history(1, QStringLiteral("10"), true)),
                   [](const CloudVoiceClient& c) { return discard(c.history(sessionID, QStringLiteral("10"))); },
                   "Voice history pagination could not continue."},
        AnswerCase{"historyEmptyCursor", sessionPath + "/changes", ok(history(1, QString(), true)),
                   [](const CloudVoiceClient& c) { return discard(c.history(sessionID)); },
                   "Voice history pagination could not continue."},
        AnswerCase{"undoSchema2", sessionPath + "/changes/b1/undo", ok(undoReceipt(2)),
                   [](const CloudVoiceClient& c) { return discard(c.undo(sessionID, QStringLiteral("b1"), operationID)); },
                   "The service returned a different undo receipt. Refresh before trying again."},
        AnswerCase{"undoSchema1", sessionPath + "/changes/b1/undo", ok(undoReceipt(1)),
                   [](const CloudVoiceClient& c) { return discard(c.undo(sessionID, QStringLiteral("b1"), operationID)); },
                   "no error"},
        AnswerCase{"emptyBody", sessionPath, FakeService::Response::json(200, ""),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); },
                   "The voice response could not be read. Refresh this session; its saved source was kept."},
        AnswerCase{"missingField", sessionPath, ok(QJsonObject{{QStringLiteral("session"), sessionRecord()}}),
                   [](const CloudVoiceClient& c) { return discard(c.snapshot(sessionID)); },
                   "The voice response could not be read. Refresh this session; its saved source was kept."}),
    vellora::test::caseName);

// An HTTP status and the sentence a user should see for it.
struct StatusCase {
    const char* name;
    int status;
    std::string sentence;
};

class VoiceStatusTable : public VoiceServiceFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(VoiceStatusTable, NamesTheFailureAndKeepsItsStatus) {
    // The body is an empty object with no error text, so the sentence can come only from the
    // status.
    fake.respondOnce("GET", sessionPath, FakeService::Response::json(GetParam().status, "{}"));
    // The original status must survive beside the sentence, which lets callers tell apart codes
    // that share one, such as 409 and 412.
    EXPECT_EQ(failureOf([&] { runTask(client().snapshot(sessionID)); }), (VoiceFailure{GetParam().sentence, GetParam().status}));
}

// Used for statuses without a sentence of their own: here 302, 400, 500 and 502.
const std::string defaultSentence = "The cloud voice request did not finish. Refresh before retrying; your source was kept.";
const std::string changedSentence = "The recording changed. Refresh its status before trying again.";

// 503 has its own sentence, while the neighbouring 500 and 502 fall back to the default one. A 302
// counts as a failure like any other.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceStatusTable,
    ::testing::Values(
        StatusCase{"unauthorized", 401, "Sign in again to the account that owns this recording. Your source was kept."},
        StatusCase{"paymentRequired", 402,
                   "Cloud voice requires an active Pro subscription and available credits. Your source was kept."},
        StatusCase{"forbidden", 403, "This account cannot change that recording. Your source was kept."},
        StatusCase{"notFound", 404, "That cloud recording is no longer available. Any audio saved on this computer was kept."},
        StatusCase{"conflict", 409, changedSentence}, StatusCase{"preconditionFailed", 412, changedSentence},
        StatusCase{"tooLarge", 413, "This recording exceeds the cloud audio limit. Your source was kept."},
        StatusCase{"unverifiable", 422, "The uploaded audio could not be verified. Your source was kept."},
        StatusCase{"busy", 429, "Cloud voice is busy. Retry shortly; your source was kept."},
        StatusCase{"unavailable", 503,
                   "Cloud voice is temporarily unavailable. Your source was kept. You can record free on this computer."},
        StatusCase{"badRequest", 400, defaultSentence}, StatusCase{"serverError", 500, defaultSentence},
        StatusCase{"badGateway", 502, defaultSentence}, StatusCase{"redirect", 302, defaultSentence}),
    vellora::test::caseName);

// Making a client already fails, before any task is run, if the given session does not match the
// stored one. The three steps try a different account, an empty store and a different stored
// token.
TEST_F(VoiceSessionOperations, OnlyTheSignedInAccountMakesAClient) {
    const std::string owner = "Sign in to the account that owns this recording.";
    EXPECT_EQ(failureOf([&] { service().voice(accountSession(accountToken, otherID), transport); }), (VoiceFailure{owner, 401}));
    // From here on the given session is the right one, and only the store is at fault.
    storage->clear();
    EXPECT_EQ(failureOf([&] { service().voice(accountSession(), transport); }), (VoiceFailure{owner, 401}));
    storage->save(accountSession(QStringLiteral("another-token")));
    EXPECT_EQ(failureOf([&] { service().voice(accountSession(), transport); }), (VoiceFailure{owner, 401}));
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(VoiceSessionOperations, ATokenReplacedWhileTheServiceHoldsTheAnswerFailsTheCall) {
    const CloudVoiceClient voice = client();
    // Swaps the stored token after the request has arrived but before its answer goes back. The
    // lambda holds its own copy of the storage handle, not the fixture.
    routes.beforeAnswer(
        [store = storage](const FakeService::Request&) { store->save(accountSession(QStringLiteral("voice-token-2"))); });
    const std::string changed = "Your account session changed. Reopen this recording in its original account.";
    // The service did answer, but the client must not hand over a result once the account may have
    // changed. The 401 is the client's own.
    EXPECT_EQ(failureOf([&] { runTask(voice.create(operationID, QStringLiteral("en"), {})); }), (VoiceFailure{changed, 401}));
    // The request had already gone out with the old token, so one is counted here, and the same
    // number below proves that the next call sent nothing.
    EXPECT_EQ(fake.requestCount(), 1u);
    // The stored token is now another one: every later call is refused before sending.
    routes.beforeAnswer({});
    EXPECT_EQ(failureOf([&] { runTask(voice.sessions()); }), (VoiceFailure{changed, 401}));
    EXPECT_EQ(fake.requestCount(), 1u);
}

// Builds clients directly with their own token source instead of going through the service, so the
// token can change without touching the store.
TEST_F(VoiceSessionOperations, AClientHoldsItsCredentialToTheTokenItWasBuiltWith) {
    // Shared between the test and the callback, so a later assignment changes what an existing
    // client reads.
    auto token = std::make_shared<QString>(accountToken);
    const CloudVoiceClient voice(
        client().identity(), [token] { return *token; }, transport);
    *token = QStringLiteral("voice-token-2");
    const std::string owner = "Sign in to the account that owns this recording.";
    // The sentence differs from the one in the test above: a token source that no longer matches
    // is reported as a missing sign-in, not as a changed session.
    EXPECT_EQ(failureOf([&] { runTask(voice.sessions()); }), (VoiceFailure{owner, 401}));
    for (const QString& unsendable :
         {QStringLiteral("has space"), QStringLiteral("has\ttab"), QStringLiteral("non-ascii-é"), QString()}) {
        *token = unsendable;
        // Built after the token was set, so the token does not change between building and
        // calling. Building it must succeed, as this stands outside failureOf; the refusal comes
        // with the call.
        const CloudVoiceClient bad(
            client().identity(), [token] { return *token; }, transport);
        // The token is added to the output because the loop would not otherwise show which one
        // failed.
        EXPECT_EQ(failureOf([&] { runTask(bad.sessions()); }), (VoiceFailure{owner, 401})) << unsendable.toStdString();
    }
    EXPECT_EQ(fake.requestCount(), 0u);
}

// Needs no fixture, as each case sets up its own server, store and service.
class VoiceClientTokens : public ::testing::TestWithParam<BearerTokenCase> {};

// The token rule the session vault keeps to: a token it holds is sent, one
// it refuses is refused here too, before anything goes out.
TEST_P(VoiceClientTokens, SendExactlyTheTokensTheVaultKeeps) {
    const BearerTokenCase& c = GetParam();
    DroppingServer server;
    // The store holds the same token as the session passed below, so a mismatch between them
    // cannot cause the refusal.
    const ProductService service(fakeServiceConfiguration(server), std::make_shared<MemoryStorage>(c.token));
    const VoiceFailure failure = failureOf(
        [&] { runTask(service.voice(accountSession(c.token), std::make_shared<NativeCloudVoiceTransport>()).sessions()); });
    if (c.sendable) {
        // The call need not succeed here. What counts is that any failure is not the sign-in
        // refusal and that the request arrived.
        EXPECT_NE(failure.status, 401) << failure;
        // Must stop the test on failure, since the next line reads the first request.
        ASSERT_EQ(server.requestCount(), 1u);
        // The line breaks on both sides make this match the whole header line, so a shortened,
        // padded or escaped token would not pass.
        EXPECT_NE(server.requests().front().find("\r\nAuthorization: Bearer " + c.token.toStdString() + "\r\n"),
                  std::string::npos);
    } else {
        // The same 401 and sentence as for a missing sign-in, with nothing received by the server.
        EXPECT_EQ(failure, (VoiceFailure{"Sign in to the account that owns this recording.", 401}));
        EXPECT_EQ(server.requestCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Tokens, VoiceClientTokens, bearerTokenCases(), caseName);

// The stop is requested before the task starts, so the call must end with CancelledError and not
// with one of the voice failures.
TEST_F(VoiceSessionOperations, AStopBeforeTheCallSendsNothing) {
    std::stop_source stop;
    stop.request_stop();
    // nullopt asks for the first page; it is spelled out only to reach the stop token behind it.
    EXPECT_THROW(runTask(client().sessions(std::nullopt, stop.get_token())), CancelledError);
    EXPECT_EQ(fake.requestCount(), 0u);
}

} // namespace
