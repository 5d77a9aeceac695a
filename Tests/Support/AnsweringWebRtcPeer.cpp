/*
 * Runs a webrtcbin pipeline that answers offers and measures the audio it receives, and smaller
 * pipelines that play into or record from PulseAudio. GStreamer calls the free-function handlers
 * on its own threads; they write into a State through a raw pointer, and the public methods read
 * it back under a mutex. Received audio ends in an appsink, whose callback appends to a
 * SampleWindow with a lock of its own. Signals and sinks are hooked up before a pipeline starts
 * playing, and destructors stop it before its State goes. A caller takes an answer first, then
 * waits for the channel before sending.
 */
#include "AnsweringWebRtcPeer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace vellora::test {

namespace {

// Must equal the rate in measuredCaps: the measures turn sample counts into time with it.
constexpr int sampleRate = 48'000;

// Received samples of the last few seconds, with their measures.
class SampleWindow {
public:
    // Drops the oldest samples past 3 * 48000 = 144000, so no measure reaches back more than three
    // seconds.
    void append(const std::int16_t* samples, std::size_t count) {
        std::lock_guard lock(m_mutex);
        m_samples.insert(m_samples.end(), samples, samples + count);
        while (m_samples.size() > 3 * sampleRate) m_samples.pop_front();
    }
    // A sine changes sign twice per period, hence the halving: 660 Hz over 500 ms gives about 660
    // crossings in 24000 samples, and 660 / 2 / 0.5 s = 660. Zero counts as positive, so touching
    // it from above is no crossing.
    double frequency(std::chrono::milliseconds window) const {
        const auto s = last(window);
        if (s.size() < 2) return 0;
        std::size_t crossings = 0;
        for (std::size_t i = 1; i < s.size(); ++i)
            if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
        return crossings / 2.0 / (double(s.size()) / sampleRate);
    }
    // Root mean square over full scale: a sine peaking at half scale reads about 0.5 / 1.414 =
    // 0.35.
    double level(std::chrono::milliseconds window) const {
        const auto s = last(window);
        if (s.empty()) return 0;
        double sum = 0;
        for (auto v : s) sum += double(v) * v;
        return std::sqrt(sum / s.size()) / 32768.0;
    }

private:
    // Copies the newest samples under the lock so that the arithmetic runs without holding up the
    // streaming thread. 300 ms asks for 14400 samples; with fewer stored, all of them are
    // returned.
    std::vector<std::int16_t> last(std::chrono::milliseconds window) const {
        std::lock_guard lock(m_mutex);
        const std::size_t n = std::min<std::size_t>(m_samples.size(), window.count() * sampleRate / 1000);
        return std::vector<std::int16_t>(m_samples.end() - n, m_samples.end());
    }
    mutable std::mutex m_mutex;
    std::deque<std::int16_t> m_samples;
};

GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
    // The pulled sample is owned here and unreferenced below; its buffer is only borrowed from it.
    // Null means end of stream or a stopped sink, which is no error.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // Two bytes make one sample, because measuredCaps fixes 16-bit mono.
        static_cast<SampleWindow*>(data)->append(reinterpret_cast<const std::int16_t*>(map.data), map.size / 2);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// The sink keeps the bare window pointer with no destroy notice, so the window must outlive the
// playing pipeline. The lookup returns a reference, released at the end.
void attachSink(GstElement* pipeline, const char* name, SampleWindow* window) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), name);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, window, nullptr);
    gst_object_unref(sink);
}

// Ends in the appsink so that callers can append its name property. With sync=false samples are
// handed over as they arrive instead of waiting for the clock.
const char* measuredCaps = "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=48000 ! appsink sync=false";

// The reply belongs to the promise, so a copy is returned that outlives it; the caller frees it.
// Null when the promise ended without a reply.
GstStructure* waitReply(GstPromise* promise) {
    gst_promise_wait(promise);
    const GstStructure* reply = gst_promise_get_reply(promise);
    return reply ? gst_structure_copy(reply) : nullptr;
}

} // namespace

// The mutex guards the channel, both flags and the messages, and changed is notified when the
// channel or a flag is set. The element pointers are set before playback starts, so handlers read
// them without the lock.
struct AnsweringWebRtcPeer::State {
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    GstElement* playout = nullptr;
    SampleWindow window;
    mutable std::mutex mutex;
    std::condition_variable changed;
    GstWebRTCDataChannel* channel = nullptr;
    bool channelOpen = false;
    bool gathered = false;
    std::vector<std::string> messages;
};

namespace {

using PeerState = AnsweringWebRtcPeer::State;

// Does not notify changed: nothing waits on messages, and callers poll received() instead.
void onMessage(GstWebRTCDataChannel*, gchar* text, gpointer data) {
    auto* s = static_cast<PeerState*>(data);
    std::lock_guard lock(s->mutex);
    s->messages.emplace_back(text ? text : "");
}

void onOpen(GstWebRTCDataChannel*, gpointer data) {
    auto* s = static_cast<PeerState*>(data);
    std::lock_guard lock(s->mutex);
    s->channelOpen = true;
    s->changed.notify_all();
}

// Handlers are connected before the ready state is read. A channel that opened earlier is caught
// by the state, one that opens later by onOpen; the other order would leave a gap between the two.
void onChannel(GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
    auto* s = static_cast<PeerState*>(data);
    g_signal_connect(channel, "on-message-string", G_CALLBACK(onMessage), s);
    g_signal_connect(channel, "on-open", G_CALLBACK(onOpen), s);
    std::lock_guard lock(s->mutex);
    // The signal only lends the channel, so a reference is taken here and dropped in the
    // destructor.
    s->channel = GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel));
    GstWebRTCDataChannelState state;
    g_object_get(channel, "ready-state", &state, nullptr);
    if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) s->channelOpen = true;
    s->changed.notify_all();
}

// webrtcbin also announces the sink pad that takes our own tone, so only source pads, which carry
// received media, go to the depayloader. Once its sink pad is linked, further streams are left
// unlinked.
void onPad(GstElement*, GstPad* pad, gpointer data) {
    auto* s = static_cast<PeerState*>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    GstPad* sink = gst_element_get_static_pad(s->playout, "sink");
    if (!gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

// Fires on every change of the gathering state; only completion releases the wait in answer().
void onGathering(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto* s = static_cast<PeerState*>(data);
    GstWebRTCICEGatheringState state;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
    std::lock_guard lock(s->mutex);
    s->gathered = true;
    s->changed.notify_all();
}

} // namespace

AnsweringWebRtcPeer::AnsweringWebRtcPeer() : m_state(std::make_shared<State>()) {
    gst_init(nullptr, nullptr);
    // Two chains in one pipeline: the tone encoded as Opus with payload type 111 into webrtcbin,
    // and a receiving chain that starts unlinked at playout until onPad joins it.
    const std::string description =
        std::string("webrtcbin name=answer bundle-policy=max-bundle "
                    "audiotestsrc is-live=true wave=sine freq=660 volume=0.5 ! audioconvert ! audioresample ! opusenc "
                    "! rtpopuspay pt=111 ! application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! answer. "
                    "rtpopusdepay name=playout ! opusdec ! ")
        + measuredCaps + " name=heard";
    GError* error = nullptr;
    m_state->pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) g_error_free(error);
    m_state->webrtc = gst_bin_get_by_name(GST_BIN(m_state->pipeline), "answer");
    m_state->playout = gst_bin_get_by_name(GST_BIN(m_state->pipeline), "playout");
    attachSink(m_state->pipeline, "heard", &m_state->window);
    // The address has to reach the ICE agent before gathering begins, which happens only once
    // answer() sets the local description.
    GObject* agent = nullptr;
    g_object_get(m_state->webrtc, "ice-agent", &agent, nullptr);
    gboolean added = FALSE;
    g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
    g_object_unref(agent);
    g_signal_connect(m_state->webrtc, "on-data-channel", G_CALLBACK(onChannel), m_state.get());
    g_signal_connect(m_state->webrtc, "pad-added", G_CALLBACK(onPad), m_state.get());
    g_signal_connect(m_state->webrtc, "notify::ice-gathering-state", G_CALLBACK(onGathering), m_state.get());
    gst_element_set_state(m_state->pipeline, GST_STATE_PLAYING);
}

AnsweringWebRtcPeer::~AnsweringWebRtcPeer() {
    // Stopping first ends the streaming threads that append to the window. The handlers hold a
    // bare State pointer, so they are disconnected by that pointer before the references go.
    gst_element_set_state(m_state->pipeline, GST_STATE_NULL);
    if (m_state->channel) {
        g_signal_handlers_disconnect_by_data(m_state->channel, m_state.get());
        g_object_unref(m_state->channel);
    }
    g_signal_handlers_disconnect_by_data(m_state->webrtc, m_state.get());
    gst_object_unref(m_state->webrtc);
    gst_object_unref(m_state->playout);
    gst_object_unref(m_state->pipeline);
}

namespace {

// The service takes messages of up to 2 MiB and says so; webrtcbin's answer
// carries no size, which both sides read as 64 KiB.
std::string withMessageSize(std::string sdp) {
    // Inserts the size just after the line holding the SCTP port. A description without that line,
    // or with a size already, comes back unchanged, so applying this twice adds one line only.
    const std::string port = "a=sctp-port:";
    if (const auto at = sdp.find(port); at != std::string::npos && sdp.find("a=max-message-size:") == std::string::npos)
        sdp.insert(sdp.find("\r\n", at) + 2, "a=max-message-size:2097152\r\n");
    return sdp;
}

} // namespace

// Each step waits for its promise because the next depends on it: the offer is set, an answer
// created from it, then that answer set locally, which starts gathering.
std::string AnsweringWebRtcPeer::answer(const std::string& offer) {
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new_from_text(offer.c_str(), &sdp) != GST_SDP_OK) return {};
    // The description takes over the parsed message, so freeing the description frees both.
    GstWebRTCSessionDescription* remote = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(m_state->webrtc, "set-remote-description", remote, promise);
    gst_promise_wait(promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(remote);

    promise = gst_promise_new();
    g_signal_emit_by_name(m_state->webrtc, "create-answer", nullptr, promise);
    GstStructure* reply = waitReply(promise);
    gst_promise_unref(promise);
    GstWebRTCSessionDescription* answer = nullptr;
    if (reply) gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
    if (reply) gst_structure_free(reply);
    if (!answer) return {};
    // The service sends messages of up to 1 MiB too: its own description
    // says so, which is what lets webrtcbin send more than 64 KiB at once.
    {
        // The size is added by way of text and parsed again; if that parse fails, the answer as
        // created is used.
        gchar* created = gst_sdp_message_as_text(answer->sdp);
        const std::string sized = withMessageSize(created);
        g_free(created);
        GstSDPMessage* message = nullptr;
        if (gst_sdp_message_new_from_text(sized.c_str(), &message) == GST_SDP_OK) {
            gst_webrtc_session_description_free(answer);
            answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
        }
    }
    promise = gst_promise_new();
    g_signal_emit_by_name(m_state->webrtc, "set-local-description", answer, promise);
    gst_promise_wait(promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(answer);
    {
        // A timeout is not a failure: the description is then returned with whatever candidates it
        // has by that time.
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait_for(lock, std::chrono::seconds(3), [&] { return m_state->gathered; });
    }
    // Read back instead of reusing the created answer, because webrtcbin adds the gathered
    // candidates to its own copy.
    GstWebRTCSessionDescription* local = nullptr;
    g_object_get(m_state->webrtc, "local-description", &local, nullptr);
    if (!local) return {};
    gchar* text = gst_sdp_message_as_text(local->sdp);
    std::string out = text;
    g_free(text);
    gst_webrtc_session_description_free(local);
    return withMessageSize(out);
}

// Tests both conditions because onOpen can run before onChannel has stored the channel. Returns at
// once if both already hold.
bool AnsweringWebRtcPeer::waitForChannel(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, timeout, [&] { return m_state->channel && m_state->channelOpen; });
}

// False without a channel. The text travels as a C string and so ends at its first zero byte;
// sendBinary passes the length and has no such limit.
bool AnsweringWebRtcPeer::sendText(const std::string& text) {
    std::lock_guard lock(m_state->mutex);
    return m_state->channel && gst_webrtc_data_channel_send_string_full(m_state->channel, text.c_str(), nullptr);
}

bool AnsweringWebRtcPeer::sendBinary(const std::string& bytes) {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->channel) return false;
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    const bool sent = gst_webrtc_data_channel_send_data_full(m_state->channel, data, nullptr);
    g_bytes_unref(data);
    return sent;
}

void AnsweringWebRtcPeer::closeChannel() {
    std::lock_guard lock(m_state->mutex);
    if (m_state->channel) gst_webrtc_data_channel_close(m_state->channel);
}

std::vector<std::string> AnsweringWebRtcPeer::received() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->messages;
}

double AnsweringWebRtcPeer::receivedFrequency(std::chrono::milliseconds window) const {
    return m_state->window.frequency(window);
}
double AnsweringWebRtcPeer::receivedLevel(std::chrono::milliseconds window) const { return m_state->window.level(window); }

// A probe made by playTone never fills its window, so its measures stay 0.
struct PulseAudioProbe::State {
    GstElement* pipeline = nullptr;
    SampleWindow window;
};

std::shared_ptr<PulseAudioProbe> PulseAudioProbe::playTone(const std::string& sink, double hertz) {
    gst_init(nullptr, nullptr);
    auto probe = std::shared_ptr<PulseAudioProbe>(new PulseAudioProbe);
    probe->m_state = std::make_shared<State>();
    const std::string description = "audiotestsrc is-live=true wave=sine volume=0.5 freq=" + std::to_string(hertz)
                                    + " ! audioconvert ! audioresample ! pulsesink device=" + sink;
    probe->m_state->pipeline = gst_parse_launch(description.c_str(), nullptr);
    gst_element_set_state(probe->m_state->pipeline, GST_STATE_PLAYING);
    return probe;
}

// The sink callback is attached before playback so that the first samples are measured too.
std::shared_ptr<PulseAudioProbe> PulseAudioProbe::record(const std::string& source) {
    gst_init(nullptr, nullptr);
    auto probe = std::shared_ptr<PulseAudioProbe>(new PulseAudioProbe);
    probe->m_state = std::make_shared<State>();
    const std::string description = "pulsesrc device=" + source + " ! " + measuredCaps + " name=heard";
    probe->m_state->pipeline = gst_parse_launch(description.c_str(), nullptr);
    attachSink(probe->m_state->pipeline, "heard", &probe->m_state->window);
    gst_element_set_state(probe->m_state->pipeline, GST_STATE_PLAYING);
    return probe;
}

PulseAudioProbe::~PulseAudioProbe() {
    // Covers a probe destroyed before its state or pipeline was set.
    if (!m_state || !m_state->pipeline) return;
    gst_element_set_state(m_state->pipeline, GST_STATE_NULL);
    gst_object_unref(m_state->pipeline);
}

double PulseAudioProbe::frequency(std::chrono::milliseconds window) const { return m_state->window.frequency(window); }
double PulseAudioProbe::level(std::chrono::milliseconds window) const { return m_state->window.level(window); }

} // namespace vellora::test
