/*
 * Runs the native voice transport against a local fake HTTP service and checks what it sends,
 * returns and refuses. get builds a request for a path the fake has been told to answer, send runs
 * the transport's task to its end, and failureOf turns a CloudVoiceError into a sentence and
 * status to compare, letting other exceptions through. Counting the requests that reached the fake
 * shows whether a refusal came before sending. The last test goes through a TLS tunnel instead of
 * plain HTTP.
 */
#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraSupport/Error.h"

#include "CloudVoiceClientTests/CloudVoiceTestSupport.h"
#include "FakeService.h"
#include "HostTunnel.h"
#include "TestSupport.h"
#include "TestCases.h"

#include <QNetworkAccessManager>
#include <cmath>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace vellora::test::voice;

namespace {

const std::string connectSentence = "Could not connect to cloud voice. Your saved recording was kept.";
const std::string sizeSentence = "The voice response exceeds its size limit. Your source was kept.";

class VoiceTransport : public ::testing::Test {
protected:
    void TearDown() override { QNetworkAccessManager().clearConnectionCache(); }

    // The path must begin with a slash: mid(1) drops it because the base URL already ends in one.
    CloudVoiceRequest get(const std::string& path) const {
        return CloudVoiceRequest{"GET", fake.baseUrl().toString() + QString::fromStdString(path).mid(1), {}, std::nullopt};
    }
    // The cap is in bytes and the timeout in seconds. An exception from the task comes out of this
    // call, so callers can wrap it in failureOf or EXPECT_THROW.
    CloudVoiceHTTPResponse send(CloudVoiceRequest request, qint64 cap = 65'536, double timeout = 30.0,
                                std::stop_token stop = {}) {
        return runTask(transport.send(std::move(request), cap, timeout, stop));
    }

    // googletest makes a new fixture for each test, so request counts start at zero. Members are
    // destroyed in reverse order, so the transport goes before the service it talks to.
    FakeService fake;
    NativeCloudVoiceTransport transport;
};

struct LimitCase {
    const char* name;
    qint64 cap;
    double timeout;
    bool accepted;
};

class VoiceTransportLimits : public VoiceTransport, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(VoiceTransportLimits, RefusesCapsAndTimeOutsOutsideTheirRangesBeforeSending) {
    const LimitCase& c = GetParam();
    fake.on("GET", "/limits", [](const FakeService::Request&) { return FakeService::Response::json(200, "{}"); });
    const VoiceFailure outcome = failureOf([&] { EXPECT_EQ(send(get("/limits"), c.cap, c.timeout).status, 200); });
    if (c.accepted) {
        EXPECT_EQ(outcome.message, "no error");
        EXPECT_EQ(fake.requestCount(), 1u);
    } else {
        EXPECT_EQ(outcome, (VoiceFailure{"Invalid voice request limits.", 0}));
        // The count of zero proves that the check ran before sending; the error alone could also
        // come afterwards.
        EXPECT_EQ(fake.requestCount(), 0u);
    }
}

// The largest cap is 24 x 1024 x 1024 = 25165824 bytes, and one more is refused; the timeout may
// be 1 to 180 seconds, both ends included. NaN has its own row because every ordered comparison
// with it is false: a check written as timeout < 1 || timeout > 180 would let it through.
INSTANTIATE_TEST_SUITE_P(Cases, VoiceTransportLimits,
                         ::testing::Values(LimitCase{"capZero", 0, 30, false}, LimitCase{"capLargest", 25'165'824, 30, true},
                                           LimitCase{"capOneMore", 25'165'825, 30, false},
                                           LimitCase{"halfSecond", 1024, 0.5, false}, LimitCase{"oneSecond", 1024, 1, true},
                                           LimitCase{"longest", 1024, 180, true}, LimitCase{"oneSecondMore", 1024, 181, false},
                                           LimitCase{"notANumber", 1024, std::nan(""), false}),
                         vellora::test::caseName);

struct CapCase {
    const char* name;
    std::size_t bytes;
    bool chunked;
    bool accepted;
};

class VoiceTransportCap : public VoiceTransport, public ::testing::WithParamInterface<CapCase> {};

TEST_P(VoiceTransportCap, ReturnsABodyOfTheCapWholeAndRefusesOneByteMore) {
    const CapCase& c = GetParam();
    FakeService::Response response = FakeService::Response::json(200, std::string(c.bytes, 'b'));
    // A chunked answer carries no Content-Length, so an oversized body can be noticed only by
    // counting bytes as they arrive.
    response.chunked = c.chunked;
    fake.on("GET", "/body", [response](const FakeService::Request&) { return response; });
    CloudVoiceHTTPResponse answer;
    const VoiceFailure outcome = failureOf([&] { answer = send(get("/body"), 100'000); });
    if (c.accepted) {
        EXPECT_EQ(outcome.message, "no error");
        EXPECT_EQ(answer.data, QByteArray(static_cast<qsizetype>(c.bytes), 'b'));
    } else {
        EXPECT_EQ(outcome, (VoiceFailure{sizeSentence, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VoiceTransportCap,
                         ::testing::Values(CapCase{"capWithLength", 100'000, false, true},
                                           CapCase{"oneMoreWithLength", 100'001, false, false},
                                           CapCase{"capWithoutLength", 100'000, true, true},
                                           CapCase{"oneMoreWithoutLength", 100'001, true, false}),
                         vellora::test::caseName);

TEST_F(VoiceTransport, ARedirectAndAServerErrorAreAnswers) {
    FakeService::Response moved = FakeService::Response::json(302, "{\"moved\":true}");
    moved.headers.emplace("Location", "/target");
    fake.on("GET", "/moved", [moved](const FakeService::Request&) { return moved; });
    fake.on("GET", "/broken", [](const FakeService::Request&) { return FakeService::Response::json(500, "{\"error\":1}"); });

    const CloudVoiceHTTPResponse redirect = send(get("/moved"));
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.data, QByteArray("{\"moved\":true}"));
    EXPECT_EQ(redirect.headers.at(QStringLiteral("location")), QStringLiteral("/target"));
    const CloudVoiceHTTPResponse failure = send(get("/broken"));
    EXPECT_EQ(failure.status, 500);
    EXPECT_EQ(failure.data, QByteArray("{\"error\":1}"));
    // The Location came back as a header and was not followed, or the fake would have logged a
    // request for it.
    for (const auto& request : fake.requests()) EXPECT_NE(request.path, "/target");
}

TEST_F(VoiceTransport, HeaderNamesComeBackLowerCasedWithinTheirBounds) {
    fake.on("GET", "/headers", [](const FakeService::Request&) {
        FakeService::Response response = FakeService::Response::json(204, "");
        response.headers.emplace("X-Mixed-Case", "kept");
        response.headers.emplace("X-Longest", std::string(1024, 'v'));
        // One character over the bound drops the whole field; it is not cut to 1024.
        response.headers.emplace("X-Too-Long", std::string(1025, 'v'));
        return response;
    });
    fake.on("GET", "/many", [](const FakeService::Request&) {
        FakeService::Response response = FakeService::Response::json(200, "{}");
        // Numbers 100 to 169 give seventy different names, so the 64 fields kept below show a
        // limit on the count, not names merging.
        for (int i = 0; i < 70; ++i) response.headers.emplace("X-Field-" + std::to_string(100 + i), "v");
        return response;
    });
    const CloudVoiceHTTPResponse answer = send(get("/headers"));
    EXPECT_EQ(answer.status, 204);
    EXPECT_TRUE(answer.data.isEmpty());
    EXPECT_EQ(answer.headers.at(QStringLiteral("x-mixed-case")), QStringLiteral("kept"));
    EXPECT_EQ(answer.headers.at(QStringLiteral("x-longest")).size(), 1024);
    EXPECT_FALSE(answer.headers.count(QStringLiteral("x-too-long")));
    for (const auto& [name, value] : answer.headers) EXPECT_EQ(name, name.toLower());
    EXPECT_EQ(send(get("/many")).headers.size(), 64u);
}

TEST_F(VoiceTransport, AStopBeforeTheStartSendsNothingAndOneDuringTheLoadCancels) {
    fake.on("GET", "/slow", [](const FakeService::Request&) {
        FakeService::Response response = FakeService::Response::json(200, "{}");
        // The answer stays away for 20 seconds, so the second request is still waiting when its
        // stop arrives.
        response.delay = std::chrono::seconds(20);
        return response;
    });
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(send(get("/slow"), 1024, 30, stopped.get_token()), CancelledError);
    EXPECT_EQ(fake.requestCount(), 0u);

    std::stop_source during;
    // This calls the transport directly, since the send helper would block until the task ended
    // and leave no moment to request the stop. The wait that follows makes sure the request has
    // reached the fake first.
    auto task = transport.send(get("/slow"), 1024, 30, during.get_token());
    ASSERT_TRUE(waitUntil([&] { return fake.requestCount() == 1; }));
    during.request_stop();
    EXPECT_THROW(runTask(std::move(task)), CancelledError);
}

TEST_F(VoiceTransport, AServerDemandingAClientCertificateFailsTheHandshake) {
    const QString host = QStringLiteral("peer.tunnel.test");
    fake.on("GET", "/tls", [](const FakeService::Request&) { return FakeService::Response::json(200, "{\"tls\":true}"); });
    const CloudVoiceRequest request{"GET", QStringLiteral("https://") + host + QStringLiteral("/tls"), {}, std::nullopt};
    {
        // A tunnel that demands nothing comes first and succeeds, so the later failure can be put
        // down to the client certificate and not to the host name or its trust.
        HostTunnel tunnel(fake, {host}, {});
        const auto trust = tunnel.trustedForHosts([host](const QString& name) { return name == host; });
        EXPECT_EQ(send(request).data, QByteArray("{\"tls\":true}"));
    }
    QNetworkAccessManager().clearConnectionCache();
    // The first tunnel's request is forgotten here, or the final count of zero could not hold.
    fake.clearRequests();
    HostTunnel demanding(fake, {host}, HostTunnel::Options{.demandClientCertificate = true});
    const auto trust = demanding.trustedForHosts([host](const QString& name) { return name == host; });
    EXPECT_EQ(failureOf([&] { send(request); }), (VoiceFailure{connectSentence, 0}));
    EXPECT_EQ(fake.requestCount(), 0u);
}

} // namespace
