#pragma once

#include "VelloraSupport/PrivateFiles.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vellora {

// Reads the samples of a RIFF/WAVE file as interleaved floats: integer PCM of
// 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits, plain or extensible
// format. Streams from the file; nothing is held beyond one read's buffer.
// Any malformed structure makes open() return false.
class WavReader {
public:
    WavReader() = default;
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    bool open(const QString& path);
    int sampleRate() const noexcept { return m_sampleRate; }
    int channels() const noexcept { return m_channels; }
    std::int64_t frames() const noexcept { return m_frames; }
    std::int64_t position() const noexcept { return m_position; }

    // Reads up to `maxFrames` frames into `out` (interleaved); returns the
    // frames read, 0 at the end, -1 on a read error.
    std::int64_t read(float* out, std::int64_t maxFrames);

private:
    files::Descriptor m_fd;
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_bits = 0;
    bool m_float = false;
    std::int64_t m_dataOffset = 0;
    std::int64_t m_frames = 0;
    std::int64_t m_position = 0;
    std::vector<unsigned char> m_raw;
};

// Writes 16-bit signed little-endian mono or multi-channel PCM; the header's
// sizes are written when the file is finished. The file is created new
// (never through a link) with mode 0600.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool create(const QString& path, int sampleRate, int channels);
    // Samples in [-1, 1] (clamped), interleaved.
    bool write(const float* samples, std::size_t count);
    bool finish();

private:
    files::Descriptor m_fd;
    int m_sampleRate = 0;
    int m_channels = 0;
    std::uint64_t m_dataBytes = 0;
    std::vector<std::int16_t> m_buffer;
};

} // namespace vellora
