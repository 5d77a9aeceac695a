/*
 * Tests the WebRTC voice peer on its own, for calls it must refuse, then connected over loopback
 * to an answering peer behind fake service routes, and last against small STUN servers that delay
 * or stall candidate gathering. Events come from the peer's threads, so a locked log collects them
 * and the tests poll it. To connect, the peer creates an offer, the fake service returns an answer
 * and the peer accepts it; sending and audio are tested only after both channel ends are open.
 */
#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegrationTests/CloudTestSupport.h"
#include "VelloraLiveIntegration/WebRTCLivePeer.h"
#include "VelloraRealtimeVoiceIntegration/LiveServerEvent.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"

#include "AnsweringWebRtcPeer.h"
#include "FakeRealtimeRoutes.h"
#include "FakeService.h"
#include "RecordingLogSink.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include "TestCases.h"

#include <gtest/gtest.h>
#include <mutex>

// GLib's tables, allocated when GStreamer loads it and kept until exit
// (as in Tests/Support/lsan.supp, which this program may not be handed).
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using E = LiveVoicePeerEvent::Case;

// Events from the peer's streaming threads.
class EventLog {
public:
    // The handler holds a plain pointer to this log, so the log must outlive the peer. The tests
    // declare the log before the peer, which destroys the peer first.
    LiveVoicePeer::EventHandler handler() {
        return [this](const LiveVoicePeerEvent& event) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        };
    }
    // Gives out a copy made under the lock. The readers below go through it and take no lock
    // themselves, since the mutex cannot be locked twice by one thread.
    std::vector<LiveVoicePeerEvent> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(E kind) const {
        int n = 0;
        for (const auto& e : events()) n += e.kind == kind;
        return n;
    }
    // Later levels overwrite earlier ones. With no level event yet the result is empty, so a
    // caller can tell silence from no measurement.
    std::optional<double> lastLevel() const {
        std::optional<double> level;
        for (const auto& e : events())
            if (e.kind == E::inputLevel) level = e.level;
        return level;
    }
    std::vector<QByteArray> messages() const {
        std::vector<QByteArray> out;
        for (const auto& e : events())
            if (e.kind == E::message) out.push_back(e.bytes);
        return out;
    }
    std::size_t size() const { return events().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<LiveVoicePeerEvent> m_events;
};

// Returns a null string when nothing is thrown, which compares equal to an empty one, so an empty
// expected message means success. An exception of another type passes through and fails the test.
QString peerError(const std::function<void()>& call) {
    try {
        call();
    } catch (const LiveVoicePeerError& e) {
        return e.message();
    }
    return {};
}

// The second list holds the STUN servers, as the gathering tests below show; left empty, it lets
// gathering finish without any server.
const WebRTCLivePeerConfiguration loopback{{u"127.0.0.1"_s}, {}};

// A second null sink receives the playout, so that it never reaches the
// microphone (the monitor of "spk").
void pactl(const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(u"pactl"_s, arguments);
    // Waits for the command to end, because the next one names the sink that this one loads.
    process.waitForFinished();
}
// The sink has to be loaded before it can become the default. The audio test records its monitor,
// "out.monitor", to hear what the peer plays.
void routePlayoutAway() {
    pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name=out"_s, u"rate=48000"_s});
    pactl({u"set-default-sink"_s, u"out"_s});
}

// The prepare step brings the peer into the state under test and runs outside peerError, so a
// failure there is not mistaken for the expected refusal.
struct RefusalCase {
    const char* name;
    std::function<void(WebRTCLivePeer&)> prepare;
    std::function<void(WebRTCLivePeer&)> call;
    QString message;
};

// Five characters are the fixed start and the rest is filler: answerOf(100) has 95 of them. The
// text is plain ASCII, so characters and UTF-8 bytes are equal in number. The argument must be at
// least 5.
QString answerOf(qsizetype bytes) { return u"v=0\r\n"_s + QString(bytes - 5, u'a'); }

class UnconnectedRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(UnconnectedRefusals, FailWithTheirSentence) {
    EventLog log;
    WebRTCLivePeer peer(log.handler(), loopback);
    GetParam().prepare(peer);
    EXPECT_EQ(peerError([&] { GetParam().call(peer); }), GetParam().message);
}

auto nothing = [](WebRTCLivePeer&) {};
auto offered = [](WebRTCLivePeer& p) { runTask(p.createOffer()); };
auto closed = [](WebRTCLivePeer& p) { runTask(p.close()); };
// A peer makes one offer in its life, so a second offer and an offer after close are refused with
// the same sentence.
const QString again = u"Start a new conversation to connect again."_s;
const QString invalidAnswer = u"The voice answer is invalid."_s;
const QString connectionClosed = u"The voice connection is closed."_s;

// The content of an answer is checked before the state of the peer. Without an offer, an answer of
// 65,536 bytes passes the check and fails as closed, while 65,537 bytes fail as invalid. The
// literal with a NUL keeps it, because the suffix takes the length from the literal and does not
// stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    States, UnconnectedRefusals,
    ::testing::Values(
        RefusalCase{"secondOffer", offered, [](WebRTCLivePeer& p) { runTask(p.createOffer()); }, again},
        RefusalCase{"offerAfterClose", closed, [](WebRTCLivePeer& p) { runTask(p.createOffer()); }, again},
        RefusalCase{"acceptBeforeOffer", nothing, [](WebRTCLivePeer& p) { runTask(p.accept(answerOf(100))); }, connectionClosed},
        RefusalCase{"answerOfTheLimitPassesTheCheck", nothing, [](WebRTCLivePeer& p) { runTask(p.accept(answerOf(65'536))); },
                    connectionClosed},
        RefusalCase{"answerBeyondTheLimit", nothing, [](WebRTCLivePeer& p) { runTask(p.accept(answerOf(65'537))); },
                    invalidAnswer},
        RefusalCase{"answerWithNul", nothing, [](WebRTCLivePeer& p) { runTask(p.accept(u"v=0\r\n\0"_s)); }, invalidAnswer},
        RefusalCase{"answerWithLeadingBlank", nothing, [](WebRTCLivePeer& p) { runTask(p.accept(u" v=0\r\n"_s)); },
                    invalidAnswer},
        RefusalCase{"emptyAnswer", nothing, [](WebRTCLivePeer& p) { runTask(p.accept(QString())); }, invalidAnswer},
        RefusalCase{"sendBeforeOpen", offered, [](WebRTCLivePeer& p) { runTask(p.send("{}")); },
                    u"The conversation channel is not open."_s}),
    caseName);

// Two webrtcbins on loopback, the service's routes between them.
class ConnectedPeers : public ::testing::Test {
protected:
    void SetUp() override {
        routePlayoutAway();
        routes.answerOffers([this](const std::string& offer) { return answering.answer(offer); });
        peer = std::make_shared<WebRTCLivePeer>(log.handler(), loopback);
    }
    // Runs before the members are destroyed, so the fake service still exists at this point.
    void TearDown() override { QNetworkAccessManager().clearConnectionCache(); }

    // The session carries the same token that the fake routes were given, and the user and the
    // tenant share one tenant id. The ProductService is a temporary, so the returned client is
    // used after it is gone.
    VoiceCloudClient client() const {
        AccountSession account;
        account.token = token;
        account.expiresAt = u"2030-01-01T00:00:00Z"_s;
        account.user = AccountUser{u"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d"_s, u"someone@example.com"_s, std::nullopt, tenant};
        account.tenant = AccountTenant{tenant, u"Someone"_s, u"pro"_s};
        return ProductService(fakeServiceConfiguration(fake), std::make_shared<MemoryStorage>(token))
            .voiceCloud(account, std::make_shared<NativeCloudVoiceTransport>());
    }

    // Opens a Talk session with the peer's offer and applies the answer.
    void connectTalk() {
        const QString offer = runTask(peer->createOffer());
        ASSERT_TRUE(offer.contains(u"127.0.0.1"_s)) << "the offer carries its gathered candidates";
        VoiceCloudClient::LiveRequest request{u"2a3b4c5d-6e7f-4a8b-9c0d-1e2f3a4b5c6d"_s, offer, u"en"_s, QString()};
        const VoiceCloudLiveOpening opening = runTask(client().openLive(request), std::chrono::seconds(20));
        ASSERT_TRUE(opening.sdp);
        runTask(peer->accept(*opening.sdp));
        // Connection and channel may be reported in either order, so both are awaited together.
        // The far side is then awaited as well, since its end of the channel may open later and
        // the tests send from there.
        ASSERT_TRUE(
            waitUntil([&] { return log.count(E::connected) > 0 && log.count(E::channelOpen) > 0; }, std::chrono::seconds(15)));
        ASSERT_TRUE(answering.waitForChannel());
    }

    // Members are built in this order and destroyed in reverse: the routes need the token and the
    // fake service, and the peer goes first, while the log its handler writes to still exists.
    const QString token = u"live-token"_s;
    const QString tenant = u"5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f"_s;
    FakeService fake;
    FakeRealtimeRoutes routes{fake, token.toStdString()};
    AnsweringWebRtcPeer answering;
    EventLog log;
    std::shared_ptr<WebRTCLivePeer> peer;
};

TEST_F(ConnectedPeers, TalkOpensAndEventsAndCommandsCrossTheChannel) {
    connectTalk();
    // The delta contains a letter outside ASCII, so the text must survive as UTF-8 all the way to
    // the parsed event.
    ASSERT_TRUE(answering.sendText(R"({"type":"session.output_transcript.delta","delta":"Hallo ünd"})"));
    ASSERT_TRUE(waitUntil([&] { return !log.messages().empty(); }));
    LiveServerEvent expected;
    expected.kind = LiveServerEvent::Case::outputTranscriptDelta;
    expected.text = u"Hallo ünd"_s;
    EXPECT_EQ(LiveServerEvent::parse(log.messages().front()), expected);

    const QByteArray close = LiveClientEvent::of(LiveClientEvent::Case::close).encoded(u"e1"_s);
    const QByteArray output = LiveClientEvent::functionCallOutput(u"c1"_s, uR"({"ok":"a/b"})"_s).encoded(u"e2"_s);
    runTask(peer->send(close));
    runTask(peer->send(output));
    ASSERT_TRUE(waitUntil([&] { return answering.received().size() == 2; }));
    // Both commands are compared byte for byte, with keys in alphabetical order and the slash in
    // the output escaped, so a/b arrives as a\/b.
    EXPECT_EQ(answering.received()[0], R"({"event_id":"e1","type":"session.close"})");
    EXPECT_EQ(
        answering.received()[1],
        R"({"event_id":"e2","item":{"call_id":"c1","output":"{\"ok\":\"a\/b\"}","type":"function_call_output"},"type":"response.item.create"})");

    // A binary message gives no event.
    const std::size_t before = log.messages().size();
    ASSERT_TRUE(answering.sendBinary("\x01\x02"));
    ASSERT_TRUE(answering.sendText(R"({"type":"session.updated"})"));
    // The text message is sent after the binary one and serves as a marker: once it is there,
    // exactly one message has been added, so the binary one gave none.
    ASSERT_TRUE(waitUntil([&] { return log.messages().size() == before + 1; }));
    EXPECT_EQ(log.messages().back(), QByteArray(R"({"type":"session.updated"})"));
}

// The arguments of a create_note call whose body makes them `bytes` long,
// with brackets and escaped quotes inside the strings.
std::string noteArguments(std::size_t bytes) {
    // The fixed start has 35 bytes and the closing quote and brace have 2, so the smallest size
    // that can be met is 37, with an empty body.
    const std::string head = R"({"title":"Long {note} [1]","body":")";
    std::string body;
    // The loop adds one letter per turn and, at every 64th, an 8-byte group with brackets and
    // escapes. The group goes in only if it and the 2 closing bytes still leave room, so the
    // result has exactly the size asked for and never ends inside an escape.
    for (std::size_t i = 0; head.size() + body.size() + 2 < bytes; ++i)
        body += i % 64 == 63 && head.size() + body.size() + 10 < bytes ? std::string(R"({[\"]}\n)")
                                                                       : std::string(1, char('a' + i % 26));
    return head + body + R"("})";
}

// The tool call event as the service sends it.
std::string toolCall(const std::string& id, const std::string& arguments) {
    // The arguments are JSON carried inside a JSON string, so quotes and backslashes are escaped
    // once more: \" becomes \\\". Line breaks are already written as two characters, so no raw
    // control character needs care.
    std::string quoted;
    for (const char c : arguments) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"function_call","call_id":")"
           + id + R"(","name":"create_note","arguments":")" + quoted + R"("}}})";
}

// webrtcbin hands a text message over 64 KiB on in pieces; each message
// reaches the engine whole, once, and in order, up to the 1 MiB the channel
// advertises.
TEST_F(ConnectedPeers, MessagesLargerThanOnePieceArriveWhole) {
    connectTalk();
    const std::string longest = noteArguments(131'072);
    ASSERT_EQ(longest.size(), 131'072u);
    // A short message stands between the long ones, so a piece joined to the wrong message would
    // show. Escaping adds about 42,000 bytes to the arguments of a million, which keeps the last
    // event under the 1,048,576 of the channel.
    const std::vector<std::string> sent{toolCall("c1", longest), R"({"type":"session.updated"})",
                                        toolCall("c2", noteArguments(70'000)), toolCall("c3", noteArguments(1'000'000))};
    for (const std::string& message : sent) ASSERT_TRUE(answering.sendText(message));
    ASSERT_TRUE(waitUntil([&] { return log.messages().size() >= sent.size(); }, std::chrono::seconds(15)));
    // The wait above ends as soon as enough messages are there; this pause lets a surplus one
    // arrive, so that the exact count below means something.
    expectNothingFor(std::chrono::milliseconds(200));
    const auto received = log.messages();
    ASSERT_EQ(received.size(), sent.size());
    // Compared inside EXPECT_TRUE so that a failure prints the index and not a megabyte of text.
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(received[i] == QByteArray::fromStdString(sent[i])) << i;
    const LiveServerEvent call = LiveServerEvent::parse(received[0]);
    EXPECT_EQ(call.kind, LiveServerEvent::Case::functionCall);
    EXPECT_EQ(call.callID, u"c1"_s);
    EXPECT_EQ(call.arguments, QString::fromStdString(longest));
}

struct SendCase {
    const char* name;
    QByteArray bytes;
    QString message; // empty: sent
};

class ConnectedSends : public ConnectedPeers, public ::testing::WithParamInterface<SendCase> {};

TEST_P(ConnectedSends, AreSentOrRefused) {
    connectTalk();
    EXPECT_EQ(peerError([&] { runTask(peer->send(GetParam().bytes)); }), GetParam().message);
    // A refused event leaves nothing to wait for, so the far side is looked at only when the send
    // went through.
    if (GetParam().message.isEmpty()) {
        // The answering webrtcbin hands a message over in pieces of about
        // 64 KiB; together they are the whole event.
        auto receivedBytes = [&] {
            std::size_t total = 0;
            for (const auto& piece : answering.received()) total += piece.size();
            return total;
        };
        EXPECT_TRUE(waitUntil([&] { return receivedBytes() == std::size_t(GetParam().bytes.size()); }, std::chrono::seconds(10)));
    }
}

// A JSON string of exactly the given size, its two quotes included, so the size must be at least
// 2.
QByteArray jsonOf(qsizetype size) { return "\"" + QByteArray(size - 2, 'x') + "\""; }
const QString refusedEvent = u"The conversation channel refused the event."_s;

// The limit is 1 MiB, 1,048,576 bytes, and one byte more gets its own sentence. The length 7 is
// given for the NUL case because QByteArray would otherwise stop at the zero. The byte 0xff never
// occurs in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ConnectedSends,
    ::testing::Values(SendCase{"atTheLimit", jsonOf(1'048'576), {}},
                      SendCase{"beyondTheLimit", jsonOf(1'048'577), u"The event is too large for the conversation channel."_s},
                      SendCase{"empty", {}, refusedEvent}, SendCase{"nul", QByteArray("{\"a\":\0}", 7), refusedEvent},
                      SendCase{"invalidUtf8", QByteArray("{\"a\":\"\xff\"}"), refusedEvent}),
    caseName);

TEST_F(ConnectedPeers, TheMicrophoneReachesTheFarSideAndTheFarSideIsPlayedOut) {
    // The microphone hears 440 Hz and the far side is expected to play 660 Hz, so neither
    // direction can pass by picking up the other's sound.
    auto tone = PulseAudioProbe::playTone("spk", 440);
    auto monitor = PulseAudioProbe::record("out.monitor");
    connectTalk();
    EXPECT_TRUE(waitUntil([&] { return std::abs(answering.receivedFrequency() - 440) < 5; }, std::chrono::seconds(15)))
        << "heard " << answering.receivedFrequency() << " Hz";
    EXPECT_TRUE(waitUntil([&] { return std::abs(monitor->frequency() - 660) < 5; }, std::chrono::seconds(15)))
        << "played " << monitor->frequency() << " Hz";
    EXPECT_TRUE(waitUntil([&] { return log.lastLevel().value_or(0) > 0.2; })) << "level " << log.lastLevel().value_or(-1);

    // Muting is judged by what the far side receives. The two limits, below 0.01 and above 0.05,
    // lie apart, so a level in between counts as neither muted nor live.
    runTask(peer->setMicrophoneEnabled(false));
    EXPECT_TRUE(waitUntil([&] { return answering.receivedLevel() < 0.01; }, std::chrono::seconds(10)))
        << "muted level " << answering.receivedLevel();
    runTask(peer->setMicrophoneEnabled(true));
    EXPECT_TRUE(waitUntil([&] { return answering.receivedLevel() > 0.05; }, std::chrono::seconds(10)))
        << "unmuted level " << answering.receivedLevel();
}

TEST_F(ConnectedPeers, ARemoteCloseReportsOnceAndCloseEndsEveryEvent) {
    connectTalk();
    answering.closeChannel();
    ASSERT_TRUE(waitUntil([&] { return log.count(E::channelClosed) == 1; }));
    runTask(peer->close());
    // Counted after the first close has finished: from here on neither the second close nor a
    // message from the far side may add an event. The second close must also return at once and
    // not wait for anything.
    const std::size_t after = log.size();
    QElapsedTimer clock;
    clock.start();
    runTask(peer->close());
    EXPECT_LT(clock.elapsed(), 500);
    answering.sendText(R"({"type":"session.updated"})");
    // The condition is never true, so this is a plain wait of 500 ms in which a late event could
    // still arrive.
    waitUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(log.size(), after);
    EXPECT_EQ(log.count(E::channelClosed), 1);
}

TEST_F(ConnectedPeers, AReleasedPeerTearsDownWithoutEvents) {
    connectTalk();
    peer.reset();
    // Counted once the release has returned. An event that came later would reach the log, which
    // outlives the peer.
    const std::size_t after = log.size();
    answering.sendText(R"({"type":"session.updated"})");
    waitUntil([] { return false; }, std::chrono::milliseconds(800));
    EXPECT_EQ(log.size(), after);
}

// Uses the same offer and answer steps as a Talk session, but through the transcription route.
TEST_F(ConnectedPeers, TranscriptionOpensWithThePeersOffer) {
    const QString offer = runTask(peer->createOffer());
    const auto opening =
        runTask(client().openTranscription({u"2a3b4c5d-6e7f-4a8b-9c0d-1e2f3a4b5c6d"_s, offer, {}, {}, QString()}),
                std::chrono::seconds(20));
    runTask(peer->accept(*opening.sdp));
    EXPECT_TRUE(waitUntil([&] { return log.count(E::channelOpen) == 1; }, std::chrono::seconds(15)));
}

// Works bit by bit from the lowest. When that bit is 1, 0u - 1u gives a mask of all ones and the
// constant is mixed in; when it is 0, the mask is zero and only the shift remains. The cast to
// quint8 keeps a byte such as 0xff from being widened as a negative number.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
// Writes the high byte first, the network order that STUN uses, whatever the byte order of the
// machine: 0x0101 and 0x2112 go out as 01 01 and 21 12.
void put16(QByteArray& out, quint16 v) { out.append(char(v >> 8)).append(char(v & 0xFF)); }
void put32(QByteArray& out, quint32 v) { put16(out, quint16(v >> 16)), put16(out, quint16(v & 0xFFFF)); }

// A STUN response of `type` to `request` with its attributes and a fingerprint.
QByteArray stunResponse(quint16 type, const QByteArray& request, const QByteArray& attributes) {
    QByteArray response;
    put16(response, type);
    // The length already counts the 8 bytes of the fingerprint added below, because the checksum
    // covers this header too. Address attributes of 12 bytes give 20.
    put16(response, quint16(attributes.size() + 8));
    // The agent matches a response to its request by these 16 bytes, so they are copied unchanged.
    // The request must have the full 20-byte header, which both servers check first.
    response.append(request.mid(4, 16)); // magic cookie and transaction
    response.append(attributes);
    const quint32 fingerprint = crc32(response) ^ 0x5354554Eu;
    put16(response, 0x8028);
    put16(response, 4);
    put32(response, fingerprint);
    return response;
}

// A STUN server on loopback that answers the first binding request after
// `delay`, so that gathering ends after the offer's wait began and well
// before its limit.
class SlowStunServer {
public:
    explicit SlowStunServer(std::chrono::milliseconds delay) : m_delay(delay) {
        // Port 0 lets the system pick a free one, which port() then reports. Requests are read
        // only while this thread's event loop runs.
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { receive(); });
    }
    quint16 port() const { return m_socket.localPort(); }

private:
    void receive() {
        while (m_socket.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 fromPort = 0;
            QByteArray request(int(m_socket.pendingDatagramSize()), '\0');
            m_socket.readDatagram(request.data(), request.size(), &from, &fromPort);
            // Datagrams shorter than a STUN header are ignored, and so is every request after the
            // first one answered.
            if (request.size() < 20 || m_answered) continue;
            m_answered = true;
            QByteArray attributes;
            put16(attributes, 0x0020); // XOR-MAPPED-ADDRESS
            put16(attributes, 8);
            put16(attributes, 0x0001);
            // The port is mixed with the upper half of the magic cookie and the address with all
            // of it. Port 5000, 0x1388, is sent as 0x329A.
            put16(attributes, fromPort ^ 0x2112);
            put32(attributes, from.toIPv4Address() ^ 0x2112A442u);
            // The response is built now, because the request is gone when the timer fires. The
            // socket is the timer's context, so nothing is sent if the server is destroyed during
            // the delay.
            QTimer::singleShot(m_delay, &m_socket, [this, response = stunResponse(0x0101, request, attributes), from, fromPort] {
                m_socket.writeDatagram(response, from, fromPort);
            });
        }
    }

    std::chrono::milliseconds m_delay;
    QUdpSocket m_socket;
    bool m_answered = false;
};

// Notes the thread that destroys the peer's event handler, which the peer's
// core owns to its end.
class DestructionProbe {
public:
    struct Token {
        explicit Token(std::shared_ptr<DestructionProbe> of) : probe(std::move(of)) {}
        // Not copyable, so there is one token per handler and its destructor reports once.
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        std::shared_ptr<DestructionProbe> probe;
        // Runs on whichever thread drops the last reference, and that thread's name is what the
        // test wants to know. The shared pointer keeps the probe alive until the name is written.
        ~Token() {
            std::lock_guard lock(probe->m_mutex);
            probe->m_thread = QThread::currentThread()->objectName();
            probe->m_done = true;
        }
    };
    LiveVoicePeer::EventHandler handler(std::shared_ptr<DestructionProbe> self) {
        // Copies of the handler share the token, so a copy that goes early records nothing; only
        // the end of the last one counts.
        return [token = std::make_shared<Token>(std::move(self))](const LiveVoicePeerEvent&) {};
    }
    std::optional<QString> destroyedOn() const {
        std::lock_guard lock(m_mutex);
        // The flag is separate from the name because a thread without a name gives an empty
        // string, which must still count as destroyed.
        return m_done ? std::optional(m_thread) : std::nullopt;
    }

private:
    mutable std::mutex m_mutex;
    bool m_done = false;
    QString m_thread;
};

struct ReleaseCase {
    const char* name;
    bool closeFirst;
};

class PeerLifetime : public ::testing::TestWithParam<ReleaseCase> {};

// Gathering ends after the offer's wait began and long before its 3 s limit,
// whose timer is still pending when the peer goes: the core must not wait
// for it, nor be destroyed on its own queue's thread (its queue cannot join
// itself there).
TEST_P(PeerLifetime, AReleasedPeerIsFreedAtOnceAndNeverOnItsOwnQueue) {
    SlowStunServer stun(std::chrono::milliseconds(600));
    auto probe = std::make_shared<DestructionProbe>();
    auto peer = std::make_unique<WebRTCLivePeer>(
        probe->handler(probe),
        WebRTCLivePeerConfiguration{{u"127.0.0.1"_s}, {u"stun://127.0.0.1:"_s + QString::number(stun.port())}});
    // The offer returns only after gathering, which the late STUN answer ends after about 600 ms,
    // so the pending timer has more than two seconds left when the peer is released.
    ASSERT_TRUE(runTask(peer->createOffer(), std::chrono::seconds(15)).startsWith(u"v=0"_s));
    if (GetParam().closeFirst) runTask(peer->close());
    peer.reset();
    ASSERT_TRUE(waitUntil([&] { return probe->destroyedOn().has_value(); }, std::chrono::seconds(10)));
    // The queue's thread is known by the end of its name. Any other thread, even one without a
    // name, is accepted.
    EXPECT_FALSE(probe->destroyedOn()->endsWith(u".live-peer"_s)) << probe->destroyedOn()->toStdString();
}

INSTANTIATE_TEST_SUITE_P(Releases, PeerLifetime,
                         ::testing::Values(ReleaseCase{"afterClose", true}, ReleaseCase{"withoutClose", false}), caseName);

// A STUN server on loopback that stalls gathering past the offer's limit:
// it answers the third retransmission of a binding request by sending the
// agent to an alternate server, which stays silent.
class StallingStunServer {
public:
    StallingStunServer() {
        m_first.bind(QHostAddress::LocalHost, 0);
        // Bound so that the alternate address is a real port, but connected to no reader, so
        // requests sent there are never answered.
        m_silent.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_first, &QUdpSocket::readyRead, [this] { answer(); });
    }
    quint16 port() const { return m_first.localPort(); }

private:
    void answer() {
        while (m_first.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 fromPort = 0;
            QByteArray request(int(m_first.pendingDatagramSize()), '\0');
            m_first.readDatagram(request.data(), request.size(), &from, &fromPort);
            // A short datagram is not counted, because the counter is raised only when the first
            // test is false. Two full requests go unanswered; the third and any later ones get the
            // redirect.
            if (request.size() < 20 || ++m_requests < 3) continue;
            QByteArray attributes;
            put16(attributes, 0x0009); // ERROR-CODE 300 Try Alternate
            put16(attributes, 4);
            // The class of the error sits in the third byte and its number in the fourth, so 3 and
            // 0 make 300.
            put32(attributes, 0x00000300);
            put16(attributes, 0x8023); // ALTERNATE-SERVER
            put16(attributes, 8);
            put16(attributes, 0x0001);
            // Unlike the mapped address above, this port and address are written plainly, without
            // the cookie.
            put16(attributes, m_silent.localPort());
            put32(attributes, QHostAddress(QHostAddress::LocalHost).toIPv4Address());
            // Type 0x0111 marks an error response to a binding request, where the other server
            // sends the success type 0x0101.
            m_first.writeDatagram(stunResponse(0x0111, request, attributes), from, fromPort);
        }
    }

    QUdpSocket m_first;
    QUdpSocket m_silent;
    int m_requests = 0;
};

TEST(GatheringWait, AStalledGatheringGivesTheOfferAsGatheredAfterThreeSeconds) {
    ScopedRecordingSink journal;
    StallingStunServer stun;
    EventLog log;
    WebRTCLivePeer peer(log.handler(), {{u"127.0.0.1"_s}, {u"stun://127.0.0.1:"_s + QString::number(stun.port())}});
    QElapsedTimer clock;
    clock.start();
    const QString offer = runTask(peer.createOffer(), std::chrono::seconds(15));
    // A lower bound only, since a busy machine may take longer. An offer that came sooner would
    // mean that the stall did not happen or was not waited for.
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_TRUE(waitUntil([&] {
        return journal.sink->texts(DiagnosticCategory::cloudTalk)
            .contains(u"ICE gathering still running after 3.0 s; the offer is sent as gathered"_s);
    })) << journal.sink->texts(DiagnosticCategory::cloudTalk).join(u'\n').toStdString();
    EXPECT_TRUE(offer.startsWith(u"v=0"_s));
    // The local candidate was gathered before the stall, so the offer can be used although
    // gathering never finished.
    EXPECT_TRUE(offer.contains(u"127.0.0.1"_s));
}

} // namespace
} // namespace vellora::test
