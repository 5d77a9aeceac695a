#pragma once

#include "VelloraSupport/Error.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <variant>

namespace vellora {

// What a realtime peer reports, from any thread.
struct LiveVoicePeerEvent {
    enum class Case { message, disconnected, inputLevel, channelOpen, channelClosed, connected, interrupted };

    Case kind = Case::connected;
    QByteArray bytes; // message
    QString reason;   // disconnected: the user sentence
    double level = 0; // inputLevel, 0 to 1

    static LiveVoicePeerEvent message(QByteArray bytes) { return {Case::message, std::move(bytes), {}, 0}; }
    static LiveVoicePeerEvent disconnected(QString reason) { return {Case::disconnected, {}, std::move(reason), 0}; }
    static LiveVoicePeerEvent inputLevel(double level) { return {Case::inputLevel, {}, {}, level}; }
    static LiveVoicePeerEvent of(Case kind) { return {kind, {}, {}, 0}; }

    friend bool operator==(const LiveVoicePeerEvent&, const LiveVoicePeerEvent&) = default;
};

// The error of a peer operation; the message is the finished sentence.
class LiveVoicePeerError : public Error {
public:
    explicit LiveVoicePeerError(QString message) : Error(std::move(message)) {}
    const QString& message() const noexcept { return description(); }
    friend bool operator==(const LiveVoicePeerError& a, const LiveVoicePeerError& b) { return a.message() == b.message(); }
};

// A realtime audio peer: the microphone out, the far side's audio played,
// one ordered data channel of JSON text messages. Single use: after close()
// or a disconnection a new connection needs a new peer. Operations may be
// called from any thread that runs an event loop and resume there; failures
// are LiveVoicePeerError. Events go to the callback given to the factory,
// from any thread.
class LiveVoicePeer {
public:
    using EventHandler = std::function<void(const LiveVoicePeerEvent&)>;
    // Makes a new peer reporting to the handler, or throws.
    using Factory = std::function<std::shared_ptr<LiveVoicePeer>(EventHandler)>;

    virtual ~LiveVoicePeer() = default;

    // The local SDP offer to send to the service.
    virtual QCoro::Task<QString> createOffer() = 0;
    // Applies the service's SDP answer.
    virtual QCoro::Task<> accept(QString answer) = 0;
    // Sends one message on the data channel.
    virtual QCoro::Task<> send(QByteArray bytes) = 0;
    // Turns the outgoing microphone audio on or off; never fails.
    virtual QCoro::Task<> setMicrophoneEnabled(bool enabled) = 0;
    // Tears the connection down for good; never fails; a second call returns at once.
    virtual QCoro::Task<> close() = 0;

    // Runs close() against a deadline of `seconds`: true when it returned
    // first, false when time ran out (the close goes on in the background,
    // keeping `peer` alive). Never throws.
    static QCoro::Task<bool> close(std::shared_ptr<LiveVoicePeer> peer, double seconds);
};

// The race of an asynchronous operation against a timer. The two racers
// share a one-shot flag under a mutex; the first to claim it decides the
// result, the loser runs on to its end unobserved. A negative or NaN bound
// counts as 0; one that does not fit in 64-bit nanoseconds is clamped.
// Cancelling the waiting caller changes neither result nor timing. The
// caller's thread must run an event loop (the timer runs there).
namespace LiveVoiceDeadline {
QCoro::Task<bool> wait(double seconds, std::function<QCoro::Task<>()> operation);
}

} // namespace vellora
