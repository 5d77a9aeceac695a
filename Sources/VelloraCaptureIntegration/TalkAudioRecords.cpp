/*
 * Turns the Talk record enums into their text and back, and builds the identifier that ties a
 * speech start to its utterance.
 */
#include "VelloraCaptureIntegration/TalkAudioRecords.h"

#include <array>
#include <utility>

namespace vellora {

namespace {

// Both directions read this one table, so they cannot disagree; a new reason needs a row and a
// larger array size.
constexpr std::array<std::pair<TalkUtteranceEnd, const char*>, 5> reasons{{
    {TalkUtteranceEnd::silence, "silence"},
    {TalkUtteranceEnd::maximumLength, "maximumLength"},
    {TalkUtteranceEnd::muted, "muted"},
    {TalkUtteranceEnd::stopped, "stopped"},
    {TalkUtteranceEnd::interrupted, "interrupted"},
}};

} // namespace

QString rawValue(TalkUtteranceEnd reason) {
    for (const auto& [value, raw] : reasons)
        if (value == reason) return QLatin1String(raw);
    // A value without a row gives a null string.
    return {};
}

std::optional<TalkUtteranceEnd> talkUtteranceEnd(const QString& raw) {
    for (const auto& [value, text] : reasons)
        if (raw == QLatin1String(text)) return value;
    return std::nullopt;
}

QString talkUtteranceID(const QUuid& epochID, qint64 startByte) {
    // Start byte 96,000, two seconds into the stream, gives an ending of -u-96000.
    return epochID.toString(QUuid::WithoutBraces).toLower() + QStringLiteral("-u-") + QString::number(startByte);
}

QString rawValue(TalkPlaybackReceipt::Outcome outcome) {
    switch (outcome) {
    case TalkPlaybackReceipt::Outcome::completed:
        return QStringLiteral("completed");
    case TalkPlaybackReceipt::Outcome::interrupted:
        return QStringLiteral("interrupted");
    }
    return {};
}

} // namespace vellora
