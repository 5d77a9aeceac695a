#pragma once

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// What a talk audio source reports. Byte offsets count the capture stream
// (s16le, 24 kHz, mono; 48,000 bytes a second) of the epoch's journal from
// its first byte. Plain values, safe to hand between threads.
namespace vellora {

enum class TalkUtteranceEnd { silence, maximumLength, muted, stopped, interrupted };

// "silence", "maximumLength", "muted", "stopped", "interrupted".
QString rawValue(TalkUtteranceEnd reason);
// The reason of a raw string; absent for any other text.
std::optional<TalkUtteranceEnd> talkUtteranceEnd(const QString& raw);

// The identifier shared by a speech start and the utterance it opens: the
// lower-case epoch identifier, "-u-" and the decimal start byte.
QString talkUtteranceID(const QUuid& epochID, qint64 startByte);

struct TalkSpeechStart {
    QString id;
    qint64 startByte = 0;
    friend bool operator==(const TalkSpeechStart&, const TalkSpeechStart&) = default;
};

// A finished utterance whose bytes are committed by a checkpoint and whose
// digest was read back from disk.
struct TalkAudioRange {
    QString id;
    qint64 startByte = 0;
    qint64 endByte = 0;
    QString rangeSHA256;
    qint64 checkpointBytes = 0;
    QString checkpointSHA256;
    TalkUtteranceEnd reason = TalkUtteranceEnd::silence;

    double duration() const { return static_cast<double>(endByte - startByte) / 48'000.0; }
    friend bool operator==(const TalkAudioRange&, const TalkAudioRange&) = default;
};

struct TalkMeter {
    double seconds = 0;
    double level = 0;
    friend bool operator==(const TalkMeter&, const TalkMeter&) = default;
};

struct TalkFailure {
    QString message;
    friend bool operator==(const TalkFailure&, const TalkFailure&) = default;
};

struct TalkAudioEvent {
    enum class Kind { speechStarted, utterance, meter, failure };

    qint64 sequence = 0;
    std::variant<TalkSpeechStart, TalkAudioRange, TalkMeter, TalkFailure> payload;

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    friend bool operator==(const TalkAudioEvent&, const TalkAudioEvent&) = default;
};

// The result of one spoken section. For `completed` the three frame counts
// equal `totalFrames`; for `interrupted` 0 ≤ estimated ≤ rendered ≤ total.
struct TalkPlaybackReceipt {
    enum class Outcome { completed, interrupted };

    QUuid generation;
    Outcome outcome = Outcome::completed;
    qint64 renderedFrames = 0;
    qint64 estimatedPlayedFrames = 0;
    qint64 totalFrames = 0;
    double sampleRate = 24'000.0;

    double duration() const { return static_cast<double>(estimatedPlayedFrames) / sampleRate; }
    friend bool operator==(const TalkPlaybackReceipt&, const TalkPlaybackReceipt&) = default;
};

// "completed" or "interrupted".
QString rawValue(TalkPlaybackReceipt::Outcome outcome);

} // namespace vellora
