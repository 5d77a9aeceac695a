/*
 * Drives CloudVoiceClient::upload against the fake service and its bucket host, and checks the
 * result, the stored bytes and the order of requests. A full upload registers the part, asks for
 * completion in case the service holds it already, gets an authorization, PUTs the bytes to the
 * storage and asks for completion again. The tests disturb single points of that path, and the
 * request log shows where the client stopped.
 */
#include "CloudVoiceClientTests/CloudVoiceServiceFixture.h"

#include "TestCases.h"

#include <QCryptographicHash>

using namespace vellora;
using namespace vellora::test;
using namespace vellora::test::voice;

namespace {

const QString operationID = QStringLiteral("3c4d5e6f-7a8b-4c9d-8e0f-1a2b3c4d5e6f");
const std::string changedAccount = "Your account session changed. Reopen this recording in its original account.";

class VoiceUpload : public VoiceServiceFixture {
protected:
    // Every test starts with a session made through the client. That leaves one request in the
    // fake's log, which uploadLog depends on.
    void SetUp() override { session = runTask(client().create(operationID, QStringLiteral("auto"), QString())).id; }

    std::string api(const std::string& tail = {}) const { return "/api/v1/voice/sessions/" + session.toStdString() + tail; }
    std::string sourcesPath() const { return api("/sources"); }
    std::string stepPath(const char* step) const { return api("/sources/" + sourceID.toStdString() + "/" + step); }
    std::string objectPath() const { return routes.objectPath(session.toStdString(), sourceID.toStdString()); }

    // The requests of the upload (after the session was made), as "METHOD path".
    std::vector<std::string> uploadLog() const {
        // The first entry is dropped unseen, so it must be the session's creation. After
        // fake.clearRequests() that entry is gone and requestLog has to be used instead: erasing
        // from an empty log would be undefined.
        auto log = requestLog();
        log.erase(log.begin());
        return log;
    }
    std::string put() const { return "PUT " + objectPath(); }
    std::string post(const std::string& path) const { return "POST " + path; }

    // The manifest is made from the very bytes sent, so the two agree; tests that need a mismatch
    // call the client directly.
    CloudVoiceSource upload(const CloudVoiceClient& voice, const QByteArray& wave) {
        return runTask(voice.upload(session, CloudVoiceSourceManifest(sourceID, 0, wave), wave), std::chrono::seconds(60));
    }

    QString session;
};

TEST_F(VoiceUpload, SendsTheCheckedPartOnceThroughThePresignedStorage) {
    const QByteArray wave = makeWave(48'000);
    const CloudVoiceSource source = upload(client(), wave);
    EXPECT_EQ(source.state, QStringLiteral("verified"));
    EXPECT_EQ(source.sampleCount, 24'000);
    // The first completion asks whether the service has the part already; it does not, so an
    // authorization, the PUT and a second completion follow.
    EXPECT_EQ(uploadLog(), (std::vector<std::string>{post(sourcesPath()), post(stepPath("complete")), post(stepPath("upload")),
                                                     put(), post(stepPath("complete"))}));
    EXPECT_EQ(routes.storedObject(objectPath()), wave.toStdString());
    EXPECT_TRUE(tunnel.tunnels().contains(QString::fromStdString(routes.bucketHost()) + QStringLiteral(":443")));
    for (const auto& request : fake.requests()) {
        if (request.method != "PUT") continue;
        // The presigned URL carries its own signature, so the account token must not go along to
        // the storage host.
        EXPECT_EQ(request.header("Authorization"), "");
        EXPECT_EQ(request.header("Host"), routes.bucketHost());
    }
    // Entry 0 is the session's creation, so entry 1 is the registration, whose body must be the
    // manifest byte for byte.
    EXPECT_EQ(fake.requests().at(1).body, CloudVoiceSourceManifest(sourceID, 0, wave).toJson().toStdString());

    // Verified already: registration answers so, and nothing more is sent.
    fake.clearRequests();
    EXPECT_EQ(upload(client(), wave), source);
    EXPECT_EQ(requestLog(), (std::vector<std::string>{post(sourcesPath())}));
}

TEST_F(VoiceUpload, APartHeldFromAnEarlierAttemptIsVerifiedWithoutSendingIt) {
    const QByteArray wave = makeWave(2'000);
    // With the object in place beforehand, the first completion succeeds and neither an
    // authorization nor a PUT follows.
    routes.storeObject(objectPath(), wave.toStdString());
    EXPECT_TRUE(upload(client(), wave).isVerified());
    EXPECT_EQ(uploadLog(), (std::vector<std::string>{post(sourcesPath()), post(stepPath("complete"))}));
}

TEST_F(VoiceUpload, AnObjectThatAlreadyExistsIsCompletedAfterThe412) {
    const QByteArray wave = makeWave(2'000);
    // An earlier attempt's bytes land while the authorization is handed out.
    routes.beforeAnswer([this, wave](const FakeService::Request& request) {
        // The timing matters: the object appears after the first completion has failed to find it
        // and before the PUT, so the storage refuses the PUT with 412. The client must take that
        // as a reason to ask for completion, not as an error.
        if (request.path == stepPath("upload")) routes.storeObject(objectPath(), wave.toStdString());
    });
    EXPECT_TRUE(upload(client(), wave).isVerified());
    EXPECT_EQ(uploadLog(), (std::vector<std::string>{post(sourcesPath()), post(stepPath("complete")), post(stepPath("upload")),
                                                     put(), post(stepPath("complete"))}));
}

TEST_F(VoiceUpload, ALargestPartTravelsWhole) {
    const QByteArray wave = makeWave(25'000'000 - 44);
    EXPECT_TRUE(upload(client(), wave).isVerified());
    const auto stored = routes.storedObject(objectPath());
    ASSERT_TRUE(stored);
    // A plain comparison in EXPECT_TRUE keeps a failure from printing both 25 MB strings, as
    // EXPECT_EQ would.
    EXPECT_TRUE(*stored == wave.toStdString());
}

TEST_F(VoiceUpload, ASignOutBetweenAuthorizationAndStorageAnswerFailsAlthoughTheBytesWereKept) {
    const QByteArray wave = makeWave(2'000);
    // The credential disappears when the PUT arrives, before its answer goes out. The storage
    // still keeps the bytes, but the client notices the changed account after the answer and stops
    // there, so no completion follows.
    routes.beforeAnswer([store = storage](const FakeService::Request& request) {
        if (request.method == "PUT") store->clear();
    });
    EXPECT_EQ(failureOf([&] { upload(client(), wave); }), (VoiceFailure{changedAccount, 401}));
    EXPECT_EQ(routes.storedObject(objectPath()), wave.toStdString());
    EXPECT_EQ(uploadLog().back(), put());
}

TEST_F(VoiceUpload, ChangedBytesOrAForeignRegistrationSendNoAudio) {
    const QByteArray wave = makeWave(2'000);
    const CloudVoiceSourceManifest manifest(sourceID, 0, wave);
    QByteArray changed = wave;
    // Byte 100 lies beyond the 44-byte header, among the samples. Flipping its lowest bit keeps
    // the length at 2044, so the length cannot reveal the change and the hash must.
    changed[100] = static_cast<char>(changed[100] ^ 1);
    EXPECT_EQ(failureOf([&] { runTask(client().upload(session, manifest, changed)); }).message,
              "The saved audio changed. Its source was kept; no upload was sent.");
    // A well-formed identifier in capital letters is refused as it stands, not lower-cased, and
    // nothing is sent.
    EXPECT_EQ(failureOf([&] { runTask(client().upload(sourceID.toUpper(), manifest, wave)); }).message,
              "Invalid voice session identifier.");
    EXPECT_TRUE(uploadLog().empty());

    // This registration agrees with the manifest except for its ordinal, 1 instead of 0. The
    // client must stop at it, before asking for completion or an authorization.
    fake.respondOnce("POST", sourcesPath(),
                     FakeService::Response::json(
                         201, "{\"source\":{\"id\":\"" + sourceID.toStdString() + "\",\"sessionId\":\"" + session.toStdString()
                                  + "\",\"ordinal\":1,\"byteLength\":2044,"
                                    "\"sha256\":\""
                                  + manifest.sha256.toStdString() + "\",\"contentType\":\"audio/wav\",\"state\":\"pending\"}}"));
    EXPECT_EQ(failureOf([&] { runTask(client().upload(session, manifest, wave)); }),
              (VoiceFailure{"The cloud audio manifest differs from the saved recording.", 0}));
    EXPECT_EQ(uploadLog(), (std::vector<std::string>{post(sourcesPath())}));
}

struct CompletionCase {
    const char* name;
    int status;
    bool authorizes;
};

class VoiceUploadCompletion : public VoiceUpload, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(VoiceUploadCompletion, OnlyAPartTheServiceMayLackIsSentAgain) {
    const QByteArray wave = makeWave(2'000);
    // Only one completion gets the row's status. In rows that go on, the second completion reaches
    // the normal route and succeeds after the PUT.
    fake.respondOnce("POST", stepPath("complete"), FakeService::Response::json(GetParam().status, "{}"));
    const VoiceFailure outcome = failureOf([&] { upload(client(), wave); });
    const auto log = uploadLog();
    const bool authorized = std::find(log.begin(), log.end(), post(stepPath("upload"))) != log.end();
    EXPECT_EQ(authorized, GetParam().authorizes);
    if (GetParam().authorizes) {
        EXPECT_EQ(outcome.message, "no error");
    } else {
        const CloudVoiceError expected = CloudVoiceClient::statusError(GetParam().status);
        EXPECT_EQ(outcome, (VoiceFailure{expected.message().toStdString(), GetParam().status}));
    }
}

// 404, 409, 422, 503 and 504 leave open whether the service has the part, so it is sent. After
// 401, 403 or 500 the upload ends with that status and no authorization is asked for.
INSTANTIATE_TEST_SUITE_P(Cases, VoiceUploadCompletion,
                         ::testing::Values(CompletionCase{"notFound", 404, true}, CompletionCase{"conflict", 409, true},
                                           CompletionCase{"unverifiable", 422, true}, CompletionCase{"unavailable", 503, true},
                                           CompletionCase{"gatewayTimeout", 504, true},
                                           CompletionCase{"unauthorized", 401, false}, CompletionCase{"forbidden", 403, false},
                                           CompletionCase{"serverError", 500, false}),
                         vellora::test::caseName);

TEST_F(VoiceUpload, ACompletionStillPendingIsNotVerification) {
    const QByteArray wave = makeWave(2'000);
    const CloudVoiceSourceManifest manifest(sourceID, 0, wave);
    const std::string pending = "{\"source\":{\"id\":\"" + sourceID.toStdString() + "\",\"sessionId\":\"" + session.toStdString()
                                + "\",\"ordinal\":0,\"byteLength\":2044,\"sha256\":\"" + manifest.sha256.toStdString()
                                + "\",\"contentType\":\"audio/wav\",\"state\":\"pending\"}}";
    // This answer is a success with a matching part, but its state is pending. It is neither a
    // verification nor one of the statuses that lead to sending, so the upload fails and nothing
    // reaches the storage.
    fake.respondOnce("POST", stepPath("complete"), FakeService::Response::json(200, pending));
    EXPECT_EQ(failureOf([&] { upload(client(), wave); }),
              (VoiceFailure{"The server has not verified this recording yet. Its source was kept.", 0}));
    EXPECT_FALSE(routes.storedObject(objectPath()));
}

TEST_F(VoiceUpload, AStorageRefusalHasTheStatusSentence) {
    // Unlike the 412 above, this refusal ends the upload, with the storage's own status.
    fake.on("PUT", "/voice/v1/.*", [](const FakeService::Request&) { return FakeService::Response::json(403, "<Error/>"); });
    EXPECT_EQ(failureOf([&] { upload(client(), makeWave(2'000)); }),
              (VoiceFailure{"This account cannot change that recording. Your source was kept.", 403}));
}

// The authorization table: each edit of an otherwise valid authorization,
// with the sentence it must fail with (or "no error").
struct AuthorizationCase {
    const char* name;
    std::function<void(FakeVoiceRecordRoutes::Authorization&, const QDateTime& now)> edit;
    std::string sentence;
};

// In the table, this sentence answers a wrong method, URL or expiry time, the next one too many or
// repeated query items, and the last one signing values or headers that do not fit the part.
const std::string invalidOrExpired = "The upload authorization is invalid or expired. Request it again; your source was kept.";
const std::string invalidSignature = "Invalid upload signature.";
const std::string notThisRecording = "The upload authorization does not match this recording. Your source was kept.";

// Changes the first occurrence only. A missing text fails the test, so a row cannot pass by
// leaving the authorization as issued. The fatal assertion needs a void function and leaves just
// this helper, not its caller.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << text;
    text.replace(at, from.size(), to);
}

// Qt::ISODate drops milliseconds. With now at 12:00:00.678, 901 seconds later is written as
// 12:15:01, which is 900.322 seconds ahead and still over the limit of 900.
std::string timeText(const QDateTime& time) { return time.toString(Qt::ISODate).toStdString(); }

// The value goes in as it is, up to the next ampersand or the end of the URL, so it must come
// percent-encoded.
void setQueryItem(std::string& url, const std::string& name, const std::string& value) {
    const auto start = url.find(name + "=");
    ASSERT_NE(start, std::string::npos);
    const auto end = url.find('&', start);
    url.replace(start, (end == std::string::npos ? url.size() : end) - start, name + "=" + value);
}

class VoiceUploadAuthorization : public VoiceUpload, public ::testing::WithParamInterface<AuthorizationCase> {};

TEST_P(VoiceUploadAuthorization, IsCheckedBeforeAnyByteReachesTheStorage) {
    // One instant serves both the client's clock and the edits. Reading the time twice would blur
    // the rows that differ by one second, such as 900 and 901.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    routes.editAuthorizations(
        [edit = GetParam().edit, now](FakeVoiceRecordRoutes::Authorization& authorization) { edit(authorization, now); });
    // 100 bytes in all, for the "0100" row.
    const QByteArray wave = makeWave(56);
    const VoiceFailure outcome = failureOf([&] { upload(clientAt(now), wave); });
    const auto log = uploadLog();
    if (GetParam().sentence == "no error") {
        EXPECT_EQ(outcome.message, "no error");
        EXPECT_EQ(routes.storedObject(objectPath()), wave.toStdString());
    } else {
        EXPECT_EQ(outcome, (VoiceFailure{GetParam().sentence, 0}));
        EXPECT_EQ(std::count(log.begin(), log.end(), put()), 0);
        EXPECT_EQ(log.back(), post(stepPath("upload")));
    }
}

using Auth = FakeVoiceRecordRoutes::Authorization;

// Pairs of rows mark the limits: 26 added query items make 32 and pass, 27 make 33 and fail, so an
// issued URL has six. In the encoded repeat, %53 is the letter S, so repeats must be found after
// decoding. %3B is a semicolon, and the doubled one leaves an empty name in the signed-header
// list, which is accepted. A content length of 0100 equals 100 as a number but is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceUploadAuthorization,
    ::testing::Values(
        AuthorizationCase{"asIssued", [](Auth&, const QDateTime&) {}, "no error"},
        AuthorizationCase{"lowerCaseMethod", [](Auth& a, const QDateTime&) { a.method = "put"; }, invalidOrExpired},
        AuthorizationCase{"plainHttp", [](Auth& a, const QDateTime&) { replace(a.url, "https://", "http://"); }, invalidOrExpired},
        AuthorizationCase{"writtenPort", [](Auth& a, const QDateTime&) { replace(a.url, ".com/", ".com:443/"); }, invalidOrExpired},
        AuthorizationCase{"userName", [](Auth& a, const QDateTime&) { replace(a.url, "https://", "https://me@"); }, invalidOrExpired},
        AuthorizationCase{"fragment", [](Auth& a, const QDateTime&) { a.url += "#part"; }, invalidOrExpired},
        AuthorizationCase{"otherHost", [](Auth& a, const QDateTime&) { replace(a.url, "vellora-voice-test.s3.", "vellora-voice-test.s4."); }, invalidOrExpired},
        AuthorizationCase{"otherTenant", [](Auth& a, const QDateTime&) { replace(a.url, tenantID.toStdString(), otherID.toStdString()); }, invalidOrExpired},
        AuthorizationCase{"otherSession", [](Auth& a, const QDateTime&) {
            // The object path has the session right after the tenant and a slash, so the 36
            // characters of a UUID from there are the session.
            const auto at = a.url.find(tenantID.toStdString() + "/") + tenantID.size() + 1;
            a.url.replace(at, 36, otherID.toStdString()); }, invalidOrExpired},
        AuthorizationCase{"otherSource", [](Auth& a, const QDateTime&) { replace(a.url, sourceID.toStdString() + ".wav", otherID.toStdString() + ".wav"); }, invalidOrExpired},
        AuthorizationCase{"upperCaseExtension", [](Auth& a, const QDateTime&) { replace(a.url, ".wav?", ".WAV?"); }, invalidOrExpired},
        AuthorizationCase{"expiresNow", [](Auth& a, const QDateTime& now) { a.expiresAt = timeText(now); }, invalidOrExpired},
        AuthorizationCase{"expired", [](Auth& a, const QDateTime& now) { a.expiresAt = timeText(now.addSecs(-1)); }, invalidOrExpired},
        AuthorizationCase{"expiresIn900", [](Auth& a, const QDateTime& now) { a.expiresAt = timeText(now.addSecs(900)); }, "no error"},
        AuthorizationCase{"expiresIn901", [](Auth& a, const QDateTime& now) { a.expiresAt = timeText(now.addSecs(901)); }, invalidOrExpired},
        AuthorizationCase{"expiryNoTime", [](Auth& a, const QDateTime&) { a.expiresAt = "2026-01-02"; }, invalidOrExpired},
        AuthorizationCase{"thirtyThreeQueryItems", [](Auth& a, const QDateTime&) { for (int i = 0; i < 27; ++i) a.url += "&x" + std::to_string(i) + "=1"; }, invalidSignature},
        AuthorizationCase{"thirtyTwoQueryItems", [](Auth& a, const QDateTime&) { for (int i = 0; i < 26; ++i) a.url += "&x" + std::to_string(i) + "=1"; }, "no error"},
        AuthorizationCase{"repeatedSignature", [](Auth& a, const QDateTime&) { a.url += "&X-Amz-Signature=" + std::string(64, 'a'); }, invalidSignature},
        AuthorizationCase{"encodedRepeatedSignature", [](Auth& a, const QDateTime&) { a.url += "&X-Amz-%53ignature=" + std::string(64, 'a'); }, invalidSignature},
        AuthorizationCase{"shortSignedHeaderList", [](Auth& a, const QDateTime&) { setQueryItem(a.url, "X-Amz-SignedHeaders", "host%3Bcontent-type%3B%3Bx-amz-checksum-sha256"); }, "no error"},
        AuthorizationCase{"signedHeaderOutsideTheSix", [](Auth& a, const QDateTime&) { setQueryItem(a.url, "X-Amz-SignedHeaders", "host%3Bx-amz-date"); }, notThisRecording},
        AuthorizationCase{"seventhHeader", [](Auth& a, const QDateTime&) { a.headers["x-amz-meta-note"] = "1"; }, notThisRecording},
        AuthorizationCase{"capitalisedContentType", [](Auth& a, const QDateTime&) { a.headers.erase("content-type"); a.headers["Content-Type"] = "audio/wav"; }, notThisRecording},
        AuthorizationCase{"otherAlgorithm", [](Auth& a, const QDateTime&) { setQueryItem(a.url, "X-Amz-Algorithm", "AWS4-HMAC-SHA1"); }, notThisRecording},
        AuthorizationCase{"upperCaseSignature", [](Auth& a, const QDateTime&) { setQueryItem(a.url, "X-Amz-Signature", std::string(64, 'A')); }, notThisRecording},
        AuthorizationCase{"expiresZero", [](Auth& a, const QDateTime&) { setQueryItem(a.url, "X-Amz-Expires", "0"); }, notThisRecording},
        AuthorizationCase{"expires900", [](Auth& a, const QDateTime&) { setQueryItem(a.url, "X-Amz-Expires", "900"); }, "no error"},
        AuthorizationCase{"expires901", [](Auth& a, const QDateTime&) { setQueryItem(a.url, "X-Amz-Expires", "901"); }, notThisRecording},
        AuthorizationCase{"paddedContentLength", [](Auth& a, const QDateTime&) { a.headers["content-length"] = "0100"; }, notThisRecording},
        AuthorizationCase{"otherPartsChecksum", [](Auth& a, const QDateTime&) {
            // Seed 1 makes a part of the same length with other samples, so this checksum is well
            // formed and wrong only in its value.
            a.headers["x-amz-checksum-sha256"] = QCryptographicHash::hash(makeWave(56, {}, 1), QCryptographicHash::Sha256).toBase64().toStdString(); }, notThisRecording},
        AuthorizationCase{"elevenDigitOwner", [](Auth& a, const QDateTime&) { a.headers["x-amz-expected-bucket-owner"] = "12345678901"; }, notThisRecording}),
    vellora::test::caseName);

} // namespace
