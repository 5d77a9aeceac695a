/*
 * Runs one voice call through a GStreamer pipeline and turns its callbacks into peer events.
 * createOffer() builds the pipeline, sets the local description and waits a limited time for ICE
 * gathering; accept() applies the answer and turns on level reports; send() needs the open data
 * channel. Element pointers are handed out and cleared on the core's serial queue, while GStreamer
 * replies come back through promises bridged to futures. close() or the destructor, whichever
 * marks the core closed first, takes the resources off the queue and tears them down on another
 * thread.
 */
#include "VelloraLiveIntegration/WebRTCLivePeer.h"

#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraLiveIntegration/DataChannelMessageAssembler.h"
#include "VelloraSupport/SerialQueue.h"

#include <QFuture>
#include <QFutureInterface>
#include <QRegularExpression>
#include <QTimer>
#include <QCoro/QCoroFuture>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Bounds the UTF-8 size of both the answer taken in and the offer handed out.
constexpr qsizetype maximumSdpBytes = 65'536;
// One value serves three places that must agree: the size announced in the offer, the assembler's
// limit and the check in send().
constexpr qsizetype maximumEventBytes = 1'048'576;
constexpr double gatheringLimitSeconds = 3.0;

void initialiseGStreamer() {
    // Each core builds on its own queue, so two peers can get here together; call_once makes the
    // second wait until gst_init has returned.
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        // GStreamer's own chatter stays out of the application's log.
        if (!g_getenv("GST_DEBUG")) gst_debug_set_default_threshold(GST_LEVEL_WARNING);
    });
}

LiveVoicePeerError again() { return LiveVoicePeerError(u"Start a new conversation to connect again."_s); }
LiveVoicePeerError notPrepared() { return LiveVoicePeerError(u"Could not prepare the voice connection."_s); }
LiveVoicePeerError isClosed() { return LiveVoicePeerError(u"The voice connection is closed."_s); }
LiveVoicePeerError notOpen() { return LiveVoicePeerError(u"The conversation channel is not open."_s); }
LiveVoicePeerError refused() { return LiveVoicePeerError(u"The conversation channel refused the event."_s); }

// webrtcbin writes no "a=max-message-size", which the far side reads as
// 64 KiB; the channel carries events of up to 1 MiB each way.
QString withMessageSize(const QString& sdp) {
    if (sdp.contains(u"a=max-message-size:"_s)) return sdp;
    QString out = sdp;
    static const QRegularExpression sctpPort(u"(a=sctp-port:[0-9]+\r\n)"_s);
    // For example, "a=sctp-port:5000" gains the following line "a=max-message-size:1048576". Text
    // without an sctp-port line comes back unchanged.
    out.replace(sctpPort, u"\\1a=max-message-size:"_s + QString::number(maximumEventBytes) + u"\r\n"_s);
    return out;
}

bool isSdp(const QString& text) {
    // The size is measured in UTF-8 because a QString counts UTF-16 units. A NUL is refused
    // because the text is later parsed as a C string, which would end there.
    return text.startsWith(u"v=0"_s) && text.toUtf8().size() <= maximumSdpBytes && !text.contains(QChar(u'\0'));
}

// Resolves a waiting operation from a GStreamer promise's thread.
struct PromiseBridge {
    QFutureInterface<QString> result; // empty text: success without text; a failure sets "error:" first
};

void promiseReplied(GstPromise* promise, gpointer data) {
    auto* bridge = static_cast<PromiseBridge*>(data);
    QString outcome;
    // This runs when the promise has left its pending state, so the wait returns at once and only
    // tells a reply from an interruption or expiry. A reply with neither an "error" nor an "offer"
    // field leaves the outcome empty, which is how setting a description succeeds.
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        outcome = u"error:interrupted"_s;
    } else if (const GstStructure* reply = gst_promise_get_reply(promise)) {
        GError* error = nullptr;
        if (gst_structure_has_field(reply, "error")) {
            gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
            outcome = u"error:"_s + QString::fromUtf8(error ? error->message : "unknown");
            if (error) g_error_free(error);
        } else if (gst_structure_has_field(reply, "offer")) {
            GstWebRTCSessionDescription* offer = nullptr;
            // The structure hands out its own copy of the description, so it is freed here once
            // its text has been taken.
            gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
            if (offer) {
                gchar* text = gst_sdp_message_as_text(offer->sdp);
                outcome = QString::fromUtf8(text);
                g_free(text);
                gst_webrtc_session_description_free(offer);
            } else {
                outcome = u"error:no description"_s;
            }
        }
    }
    // The result has to be stored before the future finishes, since finishing is what resumes the
    // waiting coroutine. The bridge is used once and ends here.
    bridge->result.reportResult(outcome);
    bridge->result.reportFinished();
    gst_promise_unref(promise);
    delete bridge;
}

// A promise whose reply arrives as a future on the caller's side.
std::pair<GstPromise*, QFuture<QString>> bridgedPromise() {
    auto* bridge = new PromiseBridge;
    bridge->result.reportStarted();
    QFuture<QString> future = bridge->result.future();
    GstPromise* promise = gst_promise_new_with_change_func(promiseReplied, bridge, nullptr);
    // Two references exist from here on: the one from creation is dropped by promiseReplied, the
    // added one by the caller after it has emitted the signal.
    return {gst_promise_ref(promise), future};
}

} // namespace

// State shared by the peer, its coroutines and the GStreamer callbacks. Coroutines and most queued
// blocks hold it by shared_ptr, but signal handlers get a plain pointer, so tearDown() keeps a
// shared_ptr while it disconnects them.
struct WebRTCLivePeer::Core {
    Core(EventHandler handler, WebRTCLivePeerConfiguration config)
        : onEvent(std::move(handler)), configuration(std::move(config)), queue(DiagnosticLog::subsystem() + u".live-peer"_s) {}

    const EventHandler onEvent;
    const WebRTCLivePeerConfiguration configuration;
    const DiagnosticLog log{configuration.category};

    // Guards only `closed`, set once by close() or the release.
    std::mutex closedLock;
    bool closed = false;
    // Off until accept() has applied the answer; until then onBusMessage reports no levels.
    std::atomic<bool> metering = false;
    // The pieces of the message being received; taken on the channel's
    // streaming thread, guarded all the same.
    std::mutex assemblyLock;
    DataChannelMessageAssembler assembler{maximumEventBytes};
    // Set again by createOffer(), so the logged durations count from the offer. Atomic because
    // callbacks read it on GStreamer's threads.
    std::atomic<std::chrono::steady_clock::time_point> began{std::chrono::steady_clock::now()};

    // On the queue only.
    GstElement* pipeline = nullptr;
    // This and the pointers below are owned references, null before build() and again after
    // takeResources(). Queue work tests them for null to learn whether there is still something to
    // act on.
    GstElement* webrtc = nullptr;
    GstElement* volume = nullptr;
    GstElement* playout = nullptr; // the depayloader of the remote audio
    GstWebRTCDataChannel* channel = nullptr;
    // Stays true once set, so gathering that completes before createOffer() begins to wait is not
    // missed.
    bool gatheringDone = false;
    std::shared_ptr<QFutureInterface<void>> gatheringWaiter;

    // Last, so that it is destroyed first: the work it still drains finds
    // every other member alive.
    SerialQueue queue;

    // How the peer makes its core. Its queue joins its thread when destroyed,
    // which that thread cannot do itself: a last reference dropped by work on
    // the queue (a finished block, a timer) hands the destruction to a thread
    // of its own.
    static std::shared_ptr<Core> make(EventHandler handler, WebRTCLivePeerConfiguration config) {
        return std::shared_ptr<Core>(new Core(std::move(handler), std::move(config)), [](Core* core) {
            if (core->queue.isCurrent())
                std::thread([core] { delete core; }).detach();
            else
                delete core;
        });
    }

    bool isClosed() {
        std::lock_guard guard(closedLock);
        return closed;
    }
    // True for the caller that closes; false when already closed.
    bool markClosed() {
        // Test and set happen under one lock, so of close() and the destructor only one goes on to
        // tear the peer down.
        std::lock_guard guard(closedLock);
        if (closed) return false;
        closed = true;
        return true;
    }
    void report(const LiveVoicePeerEvent& event) {
        // The lock is already released when the handler runs, so a handler that ends up in
        // markClosed() does not block on it.
        if (!isClosed()) onEvent(event);
    }
    std::uint64_t elapsed() const { return DiagnosticLog::milliseconds(began.load()); }

    void endGatheringWait() {
        // Gathering completion, the time limit and takeResources() can all arrive here. The first
        // finishes the future and clears the waiter; the later ones find nothing to do.
        if (gatheringWaiter) {
            gatheringWaiter->reportFinished();
            gatheringWaiter.reset();
        }
    }

    struct Released {
        GstElement* pipeline = nullptr;
        GstElement* webrtc = nullptr;
        GstElement* volume = nullptr;
        GstElement* playout = nullptr;
        GstWebRTCDataChannel* channel = nullptr;
    };
    // Must run on the queue. Moves ownership into the result and nulls the members, so queue work
    // that follows sees a peer without elements. Ending the gathering wait first releases a
    // createOffer() that would otherwise sit until its time limit.
    Released takeResources() {
        endGatheringWait();
        Released r{pipeline, webrtc, volume, playout, channel};
        pipeline = webrtc = volume = playout = nullptr;
        channel = nullptr;
        return r;
    }

    // Pipeline to NULL, then the references go; callbacks find the peer closed.
    static void tearDown(std::shared_ptr<Core> core, Released r) {
        // Muting comes first, so that no more microphone sound goes out while the rest shuts down.
        if (r.volume) g_object_set(r.volume, "mute", TRUE, nullptr);
        if (r.channel) {
            gst_webrtc_data_channel_close(r.channel);
            g_signal_handlers_disconnect_by_data(r.channel, core.get());
            g_object_unref(r.channel);
        }
        if (r.pipeline) {
            // An element must reach NULL before its last reference goes. The change waits for
            // streaming threads to stop, which is why this function is run on a thread of its own
            // and not on the queue.
            gst_element_set_state(r.pipeline, GST_STATE_NULL);
            if (GstBus* bus = gst_element_get_bus(r.pipeline)) {
                gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
                gst_object_unref(bus);
            }
            if (r.webrtc) g_signal_handlers_disconnect_by_data(r.webrtc, core.get());
        }
        // These are the extra references from gst_bin_get_by_name; the bin holds its own until the
        // pipeline goes below.
        for (GstElement* e : {r.webrtc, r.volume, r.playout})
            if (e) gst_object_unref(e);
        if (r.pipeline) gst_object_unref(r.pipeline);
    }

    // Builds the pipeline on the queue; the caller has checked the state.
    void build();
};

namespace {

using Core = WebRTCLivePeer::Core;

void onGatheringState(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto* core = static_cast<Core*>(data);
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
    // The flag and the waiter belong to the queue, so the change is posted there instead of being
    // made on GStreamer's thread.
    core->queue.post([core] {
        core->gatheringDone = true;
        core->endGatheringWait();
    });
}

void onConnectionState(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto* core = static_cast<Core*>(data);
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    core->log.info("WebRTC connection state=", Public(static_cast<qint64>(state)));
    // Disconnected is reported as an interruption because ICE may still recover from it; failed
    // and closed are final and carry a text. The states before a connection are only logged.
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        core->report(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::connected));
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        core->report(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::interrupted));
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        core->report(LiveVoicePeerEvent::disconnected(u"The voice connection failed."_s));
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        core->report(LiveVoicePeerEvent::disconnected(u"The voice connection closed."_s));
        break;
    default:
        break;
    }
}

void onIceConnectionState(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto* core = static_cast<Core*>(data);
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    // Only logged: the events come from the overall connection state, and reporting both would
    // announce one change twice.
    core->log.info("WebRTC ICE connection state=", Public(static_cast<qint64>(state)));
}

void onRemotePad(GstElement*, GstPad* pad, gpointer data) {
    auto* core = static_cast<Core*>(data);
    // The sending side's sink pads are announced through the same signal and are skipped here. The
    // link check below lets only the first remote stream reach the playout chain.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || !core->playout) return;
    GstPad* sink = gst_element_get_static_pad(core->playout, "sink");
    if (!gst_pad_is_linked(sink) && gst_pad_link(pad, sink) == GST_PAD_LINK_OK) core->log.info("WebRTC remote audio track added");
    gst_object_unref(sink);
}

void onRemoteChannel(GstElement*, GstWebRTCDataChannel*, gpointer data) {
    // The conversation uses the channel that build() creates, so one opened by the far side gets
    // no handlers.
    static_cast<Core*>(data)->log.info("WebRTC remote data channel ignored");
}

void onChannelOpen(GstWebRTCDataChannel*, gpointer data) {
    auto* core = static_cast<Core*>(data);
    if (core->isClosed()) return;
    core->log.info("WebRTC data channel open after ", Public(static_cast<qint64>(core->elapsed())), " ms");
    core->report(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::channelOpen));
}

void onChannelClose(GstWebRTCDataChannel*, gpointer data) {
    auto* core = static_cast<Core*>(data);
    // close() marks the peer closed before tearDown() closes the channel, so a close from this
    // side is neither logged as remote nor reported.
    if (core->isClosed()) return;
    core->log.error("WebRTC data channel closed by the remote side");
    core->report(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::channelClosed));
}

void onChannelText(GstWebRTCDataChannel*, gchar* text, gpointer data) {
    auto* core = static_cast<Core*>(data);
    DataChannelMessageAssembler::Outcome outcome;
    {
        std::lock_guard guard(core->assemblyLock);
        // A null text is taken as an empty piece. While no message is open, that piece comes back
        // as an empty message of its own.
        outcome = core->assembler.take(text ? QByteArrayView(text) : QByteArrayView());
    }
    if (outcome.dropped)
        core->log.error("WebRTC data channel message over ", Public(static_cast<qint64>(maximumEventBytes)), " bytes dropped");
    if (outcome.message) core->report(LiveVoicePeerEvent::message(*outcome.message));
}

// The level element's peak of each interval, in dB per channel.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* core = static_cast<Core*>(data);
    // Runs on the thread that posted the message. Messages not handled here pass on to the bus; a
    // level message is dropped after use so that it does not pile up there.
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT || !core->metering) return GST_BUS_PASS;
    const GstStructure* s = gst_message_get_structure(message);
    if (!s || !gst_structure_has_name(s, "level")) return GST_BUS_PASS;
    const GValue* peaks = gst_structure_get_value(s, "peak");
    // The loudest channel counts, converted from dB to amplitude and scaled by four. A peak of -20
    // dB gives 0.1 and is reported as 0.4; from about -12 dB upwards the result is held at 1.
    // Without a peak list the level is 0.
    double peak = 0;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (peaks && G_VALUE_HOLDS(peaks, g_value_array_get_type())) {
        auto* array = static_cast<GValueArray*>(g_value_get_boxed(peaks));
        for (guint i = 0; array && i < array->n_values; ++i)
            peak = std::max(peak, std::pow(10.0, g_value_get_double(g_value_array_get_nth(array, i)) / 20.0));
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    core->report(LiveVoicePeerEvent::inputLevel(std::min(1.0, std::max(0.0, 4 * peak))));
    return GST_BUS_DROP;
}

} // namespace

void WebRTCLivePeer::Core::build() {
    initialiseGStreamer();
    GError* error = nullptr;
    // Two chains share one pipeline. The microphone chain ends in webrtcbin; the playout chain has
    // no input until onRemotePad links one. The echo canceller finds the probe by name and needs
    // it in the playout chain to know what is being played. The level element stands before the
    // volume element, so muting does not change the measured level. Its interval is in
    // nanoseconds: 200000000 is 0.2 s.
    GstElement* built = gst_parse_launch(
        "webrtcbin name=webrtc bundle-policy=max-bundle "
        "pulsesrc ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 "
        "! webrtcdsp echo-cancel=true noise-suppression=true gain-control=true high-pass-filter=true probe=probe "
        "! level interval=200000000 post-messages=true ! volume name=microphone ! audioconvert ! opusenc "
        "! rtpopuspay pt=111 ! application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! webrtc. "
        "rtpopusdepay name=playout ! opusdec ! audioconvert ! audioresample ! webrtcechoprobe name=probe "
        "! audioconvert ! pulsesink",
        &error);
    // The parser can return a partly built pipeline together with an error, so either sign refuses
    // it and both are freed.
    if (error || !built) {
        log.error("WebRTC pipeline refused: ", Public(QString::fromUtf8(error ? error->message : "unknown")));
        if (error) g_error_free(error);
        if (built) gst_object_unref(built);
        throw notPrepared();
    }
    pipeline = built;
    webrtc = gst_bin_get_by_name(GST_BIN(pipeline), "webrtc");
    volume = gst_bin_get_by_name(GST_BIN(pipeline), "microphone");
    playout = gst_bin_get_by_name(GST_BIN(pipeline), "playout");

    for (const QString& server : configuration.iceServers) {
        // STUN is a single property, so with several such entries the last one holds, while TURN
        // servers are added one by one. An entry that does not begin with "stun" is handled as
        // TURN.
        if (server.startsWith(u"stun"_s)) {
            g_object_set(webrtc, "stun-server", server.toUtf8().constData(), nullptr);
        } else {
            gboolean added = FALSE;
            g_signal_emit_by_name(webrtc, "add-turn-server", server.toUtf8().constData(), &added);
        }
    }
    // The addresses must be in place before the local description is set, because that starts the
    // gathering.
    if (!configuration.localAddresses.isEmpty()) {
        GObject* agent = nullptr;
        g_object_get(webrtc, "ice-agent", &agent, nullptr);
        for (const QString& address : configuration.localAddresses) {
            gboolean added = FALSE;
            g_signal_emit_by_name(agent, "add-local-ip-address", address.toUtf8().constData(), &added);
        }
        if (agent) g_object_unref(agent);
    }
    // Connected before the pipeline starts, so no early change is missed. The plain pointer given
    // as data is also the key by which tearDown() disconnects these handlers.
    g_signal_connect(webrtc, "notify::ice-gathering-state", G_CALLBACK(onGatheringState), this);
    g_signal_connect(webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), this);
    g_signal_connect(webrtc, "notify::ice-connection-state", G_CALLBACK(onIceConnectionState), this);
    g_signal_connect(webrtc, "pad-added", G_CALLBACK(onRemotePad), this);
    g_signal_connect(webrtc, "on-data-channel", G_CALLBACK(onRemoteChannel), this);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, onBusMessage, this, nullptr);
    gst_object_unref(bus);

    GstWebRTCRTPTransceiver* transceiver = nullptr;
    // Linking the microphone chain has already created transceiver 0. Send and receive on it makes
    // the offer ask for the far side's audio as well.
    g_signal_emit_by_name(webrtc, "get-transceiver", 0, &transceiver);
    if (transceiver) {
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
        gst_object_unref(transceiver);
    }

    // A microphone that cannot be opened fails here.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        log.error("WebRTC pipeline did not start");
        throw notPrepared();
    }
    // The channel is created after the pipeline has left NULL, which webrtcbin requires, and
    // before the offer, so that the offer describes it. Ordered delivery matters to the assembler,
    // which joins pieces as they arrive.
    GstStructure* options = gst_structure_new("data-channel-options", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
    g_signal_emit_by_name(webrtc, "create-data-channel", "oai-events", options, &channel);
    gst_structure_free(options);
    if (!channel) throw LiveVoicePeerError(u"The conversation channel could not be created."_s);
    // Connecting only now loses no event: the channel cannot open before an answer has been
    // applied.
    g_signal_connect(channel, "on-open", G_CALLBACK(onChannelOpen), this);
    g_signal_connect(channel, "on-close", G_CALLBACK(onChannelClose), this);
    g_signal_connect(channel, "on-message-string", G_CALLBACK(onChannelText), this);
}

WebRTCLivePeer::WebRTCLivePeer(EventHandler onEvent, WebRTCLivePeerConfiguration configuration)
    : m_core(Core::make(std::move(onEvent), std::move(configuration))) {}

WebRTCLivePeer::~WebRTCLivePeer() {
    // Already closed means that close() has taken charge of the resources.
    if (!m_core->markClosed()) return;
    // Released without close(): tear down in the background, without
    // events or log lines.
    auto core = m_core;
    // Only the queue may take the pointers, so the destructor waits for that short step. The
    // slower teardown runs on a detached thread, whose shared_ptr keeps the core alive until it
    // ends.
    core->queue.runBlocking([core] {
        Core::Released released = core->takeResources();
        if (released.pipeline || released.channel) std::thread(Core::tearDown, core, released).detach();
    });
}

std::shared_ptr<LiveVoicePeer> WebRTCLivePeer::make(EventHandler onEvent) {
    return std::make_shared<WebRTCLivePeer>(std::move(onEvent));
}

LiveVoicePeer::Factory WebRTCLivePeer::factory(WebRTCLivePeerConfiguration configuration) {
    return [configuration](EventHandler onEvent) -> std::shared_ptr<LiveVoicePeer> {
        return std::make_shared<WebRTCLivePeer>(std::move(onEvent), configuration);
    };
}

// Every block handed to the queue below is a named lambda: GCC 12 destroys
// a lambda temporary inside a co_await expression twice.
QCoro::Task<QString> WebRTCLivePeer::createOffer() {
    auto core = m_core;
    core->began = std::chrono::steady_clock::now();
    auto work1 = [core] {
        // One peer makes one offer: a pipeline left by an earlier call, even a failed one, refuses
        // the next.
        if (core->isClosed() || core->pipeline) throw again();
        try {
            core->build();
        } catch (...) {
            // What was built stays until close(); a further offer is refused.
            if (!core->pipeline) core->pipeline = gst_pipeline_new(nullptr);
            throw;
        }
        // The extra reference, released by the guard below, keeps the element valid across the
        // awaits that follow, even if close() gives up the core's own reference meanwhile.
        return static_cast<GstElement*>(gst_object_ref(core->webrtc));
    };
    GstElement* webrtc = co_await core->queue.run(std::move(work1));
    struct Unref {
        GstElement* e;
        ~Unref() { gst_object_unref(e); }
    } hold{webrtc};

    auto [offerPromise, offered] = bridgedPromise();
    g_signal_emit_by_name(webrtc, "create-offer", nullptr, offerPromise);
    gst_promise_unref(offerPromise);
    const QString sdp = co_await offered;
    // Empty text means success for the description calls, but an offer must have text, so here it
    // is a failure. mid(6) cuts off the "error:" prefix.
    if (sdp.isEmpty() || sdp.startsWith(u"error:"_s)) {
        core->log.error("WebRTC offer failed: LiveVoicePeerError: ", Public(sdp.isEmpty() ? u"no description"_s : sdp.mid(6)));
        throw notPrepared();
    }
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new_from_text(withMessageSize(sdp).toUtf8().constData(), &message);
    // The description takes over the parsed message, so freeing it further down frees both.
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    auto [localPromise, applied] = bridgedPromise();
    g_signal_emit_by_name(webrtc, "set-local-description", description, localPromise);
    gst_promise_unref(localPromise);
    gst_webrtc_session_description_free(description);
    const QString outcome = co_await applied;
    if (outcome.startsWith(u"error:"_s)) {
        core->log.error("WebRTC local description refused: ", Public(outcome.mid(6)));
        throw notPrepared();
    }

    // The gathering wait: complete, closed, or the time limit.
    auto work2 = [core]() -> QFuture<void> {
        QFutureInterface<void> done;
        done.reportStarted();
        // Completion and release also run on the queue, so neither can slip between this check and
        // the storing of the waiter. Whatever happened earlier is seen here; whatever comes later
        // finds the waiter and ends it.
        if (core->gatheringDone || core->isClosed()) {
            done.reportFinished();
            return done.future();
        }
        // The copy shares its state with `done`, so finishing the stored one finishes the returned
        // future.
        core->gatheringWaiter = std::make_shared<QFutureInterface<void>>(done);
        // The limit's timer holds the core weakly: a peer released meanwhile
        // is gone when it fires.
        QTimer::singleShot(std::chrono::milliseconds(static_cast<int>(gatheringLimitSeconds * 1000)), Qt::PreciseTimer,
                           core->queue.context(), [weak = std::weak_ptr<Core>(core)] {
                               const auto core = weak.lock();
                               if (!core || !core->gatheringWaiter) return;
                               core->log.info("ICE gathering still running after ",
                                              Public(QString::number(gatheringLimitSeconds, 'f', 1)),
                                              " s; the offer is sent as gathered");
                               core->endGatheringWait();
                           });
        return done.future();
    };
    // The block returns the future instead of waiting for it: the queue has to stay free to run
    // the posted completion and the timer that end the wait.
    QFuture<void> gathered = co_await core->queue.run(std::move(work2));
    co_await gathered;

    GstWebRTCSessionDescription* local = nullptr;
    // Read back from webrtcbin because the earlier text was made before gathering and lacks the
    // candidates found since.
    g_object_get(webrtc, "local-description", &local, nullptr);
    QString text;
    if (local) {
        gchar* raw = gst_sdp_message_as_text(local->sdp);
        text = QString::fromUtf8(raw);
        g_free(raw);
        gst_webrtc_session_description_free(local);
    }
    if (!local || !text.startsWith(u"v=0"_s) || text.toUtf8().size() > maximumSdpBytes)
        throw LiveVoicePeerError(u"The voice offer is invalid."_s);
    core->log.info("WebRTC offer ready after ", Public(static_cast<qint64>(core->elapsed())),
                   " ms: bytes=", Public(static_cast<qint64>(text.toUtf8().size())));
    co_return text;
}

QCoro::Task<> WebRTCLivePeer::accept(QString answer) {
    if (!isSdp(answer)) throw LiveVoicePeerError(u"The voice answer is invalid."_s);
    auto core = m_core;
    auto work3 = [core] {
        // The element is also null before createOffer() has built it, so an answer that comes too
        // early gets the same error as one after close().
        if (core->isClosed() || !core->webrtc) throw isClosed();
        return static_cast<GstElement*>(gst_object_ref(core->webrtc));
    };
    GstElement* webrtc = co_await core->queue.run(std::move(work3));
    struct Unref {
        GstElement* e;
        ~Unref() { gst_object_unref(e); }
    } hold{webrtc};
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(answer.toUtf8().constData(), &message) != GST_SDP_OK) {
        core->log.error("WebRTC answer refused: GstSDPResult");
        throw LiveVoicePeerError(u"The voice service's answer could not be applied."_s);
    }
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    auto [promise, applied] = bridgedPromise();
    g_signal_emit_by_name(webrtc, "set-remote-description", description, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
    const QString outcome = co_await applied;
    if (outcome.startsWith(u"error:"_s)) {
        core->log.error("WebRTC answer refused: ", Public(outcome.mid(6)));
        throw LiveVoicePeerError(u"The voice service's answer could not be applied."_s);
    }
    core->log.info("WebRTC answer applied after ", Public(static_cast<qint64>(core->elapsed())), " ms");
    // Set last, so a refused answer never starts the level reports.
    core->metering = true;
}

QCoro::Task<> WebRTCLivePeer::send(QByteArray bytes) {
    auto core = m_core;
    auto work4 = [core, bytes = std::move(bytes)] {
        // Starts as closed, so a missing channel counts as not open.
        GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
        if (core->channel) g_object_get(core->channel, "ready-state", &state, nullptr);
        if (core->isClosed() || !core->channel || state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) throw notOpen();
        // Exactly 1048576 bytes still pass; one more is refused here, before anything reaches the
        // channel.
        if (bytes.size() > maximumEventBytes) throw LiveVoicePeerError(u"The event is too large for the conversation channel."_s);
        // The channel carries text: an empty message would close it and a
        // NUL would cut it short.
        if (bytes.isEmpty() || bytes.contains('\0') || !QUtf8StringView(bytes).isValidUtf8()) throw refused();
        GError* error = nullptr;
        if (!gst_webrtc_data_channel_send_string_full(core->channel, bytes.constData(), &error)) {
            if (error) g_error_free(error);
            throw refused();
        }
    };
    co_await core->queue.run(std::move(work4));
}

QCoro::Task<> WebRTCLivePeer::setMicrophoneEnabled(bool enabled) {
    auto core = m_core;
    auto work5 = [core, enabled] {
        // Without a pipeline, before the offer or after close(), this does nothing and reports no
        // error.
        if (core->volume) g_object_set(core->volume, "mute", enabled ? FALSE : TRUE, nullptr);
    };
    co_await core->queue.run(std::move(work5));
}

QCoro::Task<> WebRTCLivePeer::close() {
    auto core = m_core;
    // A second call returns at once and does not wait for the teardown begun by the first.
    if (!core->markClosed()) co_return;
    auto work6 = [core] { return core->takeResources(); };
    Core::Released released = co_await core->queue.run(std::move(work6));
    QFutureInterface<void> done;
    done.reportStarted();
    QFuture<void> finished = done.future();
    // The thread's own shared_ptr keeps the core alive through the teardown, and its copy of
    // `done` finishes the future awaited below.
    std::thread([core, released, done]() mutable {
        Core::tearDown(core, released);
        done.reportFinished();
    }).detach();
    // Waiting here means that close() completes only after the pipeline has been taken to NULL and
    // its references dropped.
    co_await finished;
    core->log.notice("WebRTC peer closed after ", Public(static_cast<qint64>(core->elapsed())), " ms");
}

} // namespace vellora
