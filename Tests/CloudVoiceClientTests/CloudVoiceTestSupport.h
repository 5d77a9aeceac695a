#pragma once

#include "VelloraCloudIntegration/CloudVoiceError.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <functional>
#include <string>

namespace vellora::test::voice {

inline const QString tenantID = QStringLiteral("5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f");
inline const QString userID = QStringLiteral("7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d");
inline const QString sourceID = QStringLiteral("1b2c3d4e-5f60-4718-a9b0-c1d2e3f4a5b6");
inline const QString otherID = QStringLiteral("9e8d7c6b-5a49-4382-b716-05f4e3d2c1b0");

// The header fields of a WAV part that a fixture may change.
struct WaveFormat {
    quint16 format = 1;
    quint16 channels = 1;
    quint32 sampleRate = 24'000;
    quint32 byteRate = 48'000;
    quint16 blockAlign = 2;
    quint16 bitsPerSample = 16;
    qint64 riffSizeOffset = 0; // added to the correct RIFF size
    QByteArray extraChunk;     // placed between "fmt " and "data"
};

// A WAV part of `sampleBytes` bytes of samples (a ramp, so that parts of
// equal length still differ by `seed`), 44 header bytes before them.
inline QByteArray makeWave(qint64 sampleBytes, const WaveFormat& f = {}, char seed = 0) {
    QByteArray wave;
    const qint64 total = 44 + f.extraChunk.size() + sampleBytes;
    wave.reserve(total);
    const auto u32 = [&wave](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        wave.append(bytes, 4);
    };
    const auto u16 = [&wave](quint16 v) {
        char bytes[2];
        qToLittleEndian(v, bytes);
        wave.append(bytes, 2);
    };
    wave.append("RIFF");
    u32(static_cast<quint32>(total - 8 + f.riffSizeOffset));
    wave.append("WAVEfmt ");
    u32(16);
    u16(f.format);
    u16(f.channels);
    u32(f.sampleRate);
    u32(f.byteRate);
    u16(f.blockAlign);
    u16(f.bitsPerSample);
    wave.append(f.extraChunk);
    wave.append("data");
    u32(static_cast<quint32>(sampleBytes));
    wave.resize(total);
    for (qint64 i = 44 + f.extraChunk.size(); i < total; ++i) wave[i] = static_cast<char>((i * 7 + seed) & 0xff);
    return wave;
}

// The sentence and status of the CloudVoiceError that `call` throws.
struct VoiceFailure {
    std::string message;
    int status = -1;
    friend bool operator==(const VoiceFailure&, const VoiceFailure&) = default;
};

inline VoiceFailure failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const CloudVoiceError& error) {
        return VoiceFailure{error.message().toStdString(), error.status()};
    }
    return VoiceFailure{"no error", -1};
}

inline std::ostream& operator<<(std::ostream& out, const VoiceFailure& failure) {
    return out << '"' << failure.message << "\" (" << failure.status << ')';
}

} // namespace vellora::test::voice
