#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vellora::test {

// A second webrtcbin in the test process standing in for the service's
// media endpoint: answers an offer (candidates gathered on 127.0.0.1 only),
// adopts the data channel the offerer opens, sends a 660 Hz tone, and
// measures the audio it receives. Everything may be called from any thread;
// the blocking calls wait at most a few seconds.
class AnsweringWebRtcPeer {
public:
    AnsweringWebRtcPeer();
    ~AnsweringWebRtcPeer();
    AnsweringWebRtcPeer(const AnsweringWebRtcPeer&) = delete;
    AnsweringWebRtcPeer& operator=(const AnsweringWebRtcPeer&) = delete;

    // The SDP answer to `offer`, with its gathered candidates; empty on failure.
    std::string answer(const std::string& offer);

    bool waitForChannel(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool sendText(const std::string& text);
    bool sendBinary(const std::string& bytes);
    void closeChannel();
    // Text messages received so far, in order.
    std::vector<std::string> received() const;

    // Of the audio received in the last `window`: the frequency by zero
    // crossings and the RMS level (0 to 1). Zero while nothing arrived.
    double receivedFrequency(std::chrono::milliseconds window = std::chrono::milliseconds(500)) const;
    double receivedLevel(std::chrono::milliseconds window = std::chrono::milliseconds(300)) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Audio of the private sound server: a tone played into a sink, and the
// recording of a sink's monitor with the same measures as above.
class PulseAudioProbe {
public:
    // Plays a sine of `hertz` into `sink` until destroyed.
    static std::shared_ptr<PulseAudioProbe> playTone(const std::string& sink, double hertz);
    // Records `source` (a monitor such as "out.monitor") until destroyed.
    static std::shared_ptr<PulseAudioProbe> record(const std::string& source);
    ~PulseAudioProbe();

    double frequency(std::chrono::milliseconds window = std::chrono::milliseconds(500)) const;
    double level(std::chrono::milliseconds window = std::chrono::milliseconds(300)) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vellora::test
