/*
 * Builds the inputs the speech tests run on and reads back what they leave on disk. Text from
 * modelBytes goes through modelFor to get a description whose size and SHA-256 match it, and
 * through writeBytes to become a file. Generated audio takes the same way out: writeWav ends in
 * writeBytes, and writeSilentWav patches a file that writeWav made. A fixture that cannot be
 * opened for writing throws, while the readers answer 0 or an empty string for a file they cannot
 * reach.
 */
#pragma once

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/LocalSpeechModel.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>

namespace vellora::test {

// Bytes of a fabricated model: the multilingual header, then `directive`
// (read by the stand-in helper), then filler up to `size`.
inline std::string modelBytes(std::size_t size, const std::string& directive = {}, std::uint32_t vocabulary = 51865) {
    std::string bytes = "lmgg";
    // Little-endian, lowest byte first: the default 51865 is 0xCA99 and becomes 99 CA 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((vocabulary >> (8 * i)) & 0xFF));
    bytes += " " + directive + "\n";
    // The fixed start value makes the filler the same on every run, so digests are repeatable. It
    // must not be zero, because the shifts and XORs below would then yield zero for ever.
    std::uint32_t state = 2463534242u;
    while (bytes.size() < size) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes.push_back(static_cast<char>('a' + state % 26));
    }
    // Matters when `size` is smaller than the header and directive: a size of 4 leaves just the
    // first four letters.
    bytes.resize(size);
    return bytes;
}

inline LocalSpeechModel modelFor(const std::string& bytes, const QString& fileName = QStringLiteral("ggml-testmodel.bin"),
                                 const QString& id = QStringLiteral("test")) {
    const QByteArray data = QByteArray::fromStdString(bytes);
    // Size and digest describe exactly these bytes, so a test that alters the bytes afterwards has
    // a model that no longer matches.
    return {id,
            QStringLiteral("Test"),
            QString(),
            fileName,
            static_cast<std::int64_t>(data.size()),
            QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex())};
}

inline void writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    // Truncate lets a test reuse one path for a shorter file without old bytes at its end.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write fixture");
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

inline unsigned modeOf(const QString& path) {
    struct stat st {};
    // lstat looks at a link itself, not at its target. A result of 0 stands both for a failed call
    // and for a file with no mode bits.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

inline std::string readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// A 16-bit PCM WAV of `frames` frames; `sample(frame, channel)` in [-1, 1].
inline void writeWav(const QString& path, int rate, int channels, std::int64_t frames,
                     const std::function<double(std::int64_t, int)>& sample) {
    std::string data;
    data.reserve(static_cast<std::size_t>(frames * channels * 2));
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // The upper clamp keeps full scale inside 16 bits: 1.0 becomes 32767, not 32768.
            // Likewise 0.5 becomes 16384 and -1.0 becomes -32768.
            const auto v = static_cast<std::int16_t>(std::lround(std::clamp(sample(f, c), -1.0, 32767.0 / 32768.0) * 32768.0));
            data.push_back(static_cast<char>(v & 0xFF));
            data.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    }
    const auto put32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto put16 = [](std::string& s, std::uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    std::string out = "RIFF";
    // The 36 bytes are the header after this field: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's header. 16000 mono frames give 32000 + 36 = 32036.
    put32(out, static_cast<std::uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * channels * 2));
    put16(out, static_cast<std::uint16_t>(channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, static_cast<std::uint32_t>(data.size()));
    writeBytes(path, out + data);
}

// A mono 16-bit WAV of `frames` zero samples, written as a sparse file.
inline void writeSilentWav(const QString& path, int rate, std::uint32_t frames) {
    // Writing one frame produces the complete 44-byte header, so only the two size fields, at
    // offsets 4 and 40, need patching.
    writeWav(path, rate, 1, 1, [](std::int64_t, int) { return 0.0; });
    // Both this and the RIFF size are 32-bit sums, so `frames` * 2 + 36 must stay below 2^32.
    const std::uint32_t dataBytes = frames * 2u;
    QFile file(path);
    // ReadWrite keeps the header just written; WriteOnly alone would empty the file.
    if (!file.open(QIODevice::ReadWrite)) throw std::runtime_error("cannot write fixture");
    const char riff[4] = {char((36 + dataBytes) & 0xFF), char(((36 + dataBytes) >> 8) & 0xFF),
                          char(((36 + dataBytes) >> 16) & 0xFF), char(((36 + dataBytes) >> 24) & 0xFF)};
    const char data[4] = {char(dataBytes & 0xFF), char((dataBytes >> 8) & 0xFF), char((dataBytes >> 16) & 0xFF),
                          char((dataBytes >> 24) & 0xFF)};
    file.seek(4);
    file.write(riff, 4);
    file.seek(40);
    file.write(data, 4);
    // The added range reads as zeros, which is silence in 16-bit PCM, and no sample has to be
    // written for it.
    file.resize(44 + static_cast<qint64>(dataBytes));
}

// The phase is zero at frame 0. At 16000 Hz the default tone meets its crest exactly at frame 300
// (8.25 periods), so its 16-bit peak is 16384.
inline double tone(std::int64_t frame, int rate, double hz = 440.0, double level = 0.5) {
    return level * std::sin(2.0 * M_PI * hz * static_cast<double>(frame) / rate);
}

// The error that `body` throws; a failure (and an error of no meaning) when
// it throws none.
template <typename F>
LocalSpeechError speechErrorOf(F&& body) {
    // Other exception types are not caught and leave this function.
    try {
        body();
    } catch (const LocalSpeechError& error) {
        return error;
    }
    ADD_FAILURE() << "no LocalSpeechError was thrown";
    return LocalSpeechError(LocalSpeechError::Kind::inUse);
}

} // namespace vellora::test
