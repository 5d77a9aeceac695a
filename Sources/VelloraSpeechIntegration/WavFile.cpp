/*
 * Converts between WAV files and interleaved float samples. The reader walks the chunks once to
 * learn the layout and where the samples lie, then each read fetches its frames by absolute offset
 * and scales them. The writer reserves room for the header, appends 16-bit samples while counting
 * their bytes, and fills the header in at the end. Calls must therefore run open then read, or
 * create, write and finish. Failures come back as false or -1.
 */
#include "VelloraSpeechIntegration/WavFile.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

// Shifting single bytes works on any host byte order and needs no alignment. The casts come first
// because shifting a promoted int by 24 could reach its sign bit.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16)
           | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Fills the whole buffer or fails; end of file before `size` bytes is a failure too. pread takes
// its own offset, so the descriptor's position plays no part.
bool readAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    std::size_t done = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Continues after short writes. On failure some of the bytes may already be in the file.
bool writeAll(int fd, const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Each cast keeps the low 8 bits: 44100 is 0xAC44 and is stored as 44 AC 00 00.
void put32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

WavReader::~WavReader() = default;

// The layout getters are meaningful only after this returns true, since a refused file may already
// have set some of the fields.
bool WavReader::open(const QString& path) {
    m_fd = files::Descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!m_fd.isOpen()) return false;
    struct stat st {};
    if (::fstat(m_fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const std::int64_t fileSize = static_cast<std::int64_t>(st.st_size);
    unsigned char riff[12];
    if (!readAt(m_fd.get(), riff, sizeof riff, 0)) return false;
    // Bytes 4 to 7, the declared RIFF size, are not consulted; the real file size bounds the walk.
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;

    bool haveFormat = false;
    int formatTag = 0, blockAlign = 0;
    std::int64_t offset = 12;
    while (offset + 8 <= fileSize) {
        unsigned char chunk[8];
        if (!readAt(m_fd.get(), chunk, sizeof chunk, offset)) return false;
        // Held in 64 bits, so adding even the largest 32-bit size to the offset cannot overflow.
        const std::int64_t size = le32(chunk + 4);
        const std::int64_t body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end at byte 16, and 64 is the size of the buffer.
            if (size < 16 || size > 64) return false;
            unsigned char fmt[64];
            if (!readAt(m_fd.get(), fmt, static_cast<std::size_t>(size), body)) return false;
            formatTag = le16(fmt);
            m_channels = le16(fmt + 2);
            m_sampleRate = static_cast<int>(le32(fmt + 4));
            blockAlign = le16(fmt + 12);
            m_bits = le16(fmt + 14);
            // The extensible format keeps its real code in the sub-format at byte 24, which is 16
            // bytes long, hence the minimum of 40.
            if (formatTag == 0xFFFE) {
                if (size < 40) return false;
                formatTag = le16(fmt + 24); // the sub-format's leading code
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Without the format the samples cannot be interpreted, so it has to come before the
            // data.
            if (!haveFormat) return false;
            if (formatTag == 1 && (m_bits == 8 || m_bits == 16 || m_bits == 24 || m_bits == 32)) {
                m_float = false;
            } else if (formatTag == 3 && (m_bits == 32 || m_bits == 64)) {
                m_float = true;
            } else {
                return false;
            }
            // Samples must be packed without padding: 16-bit stereo needs 2 * 2 = 4. This also
            // keeps blockAlign above zero for the division below.
            if (m_channels < 1 || blockAlign != m_channels * (m_bits / 8)) return false;
            // A recording cut short declares more than it holds: read what is there.
            const std::int64_t available = std::min<std::int64_t>(size, fileSize - body);
            m_dataOffset = body;
            // A partial last frame is dropped: 1003 bytes at 4 per frame give 250 frames.
            m_frames = available / blockAlign;
            m_position = 0;
            return true;
        }
        // Chunks are padded to an even length: a body at 20 with size 5 puts the next chunk at 26.
        offset = body + size + (size & 1);
    }
    return false;
}

// `out` needs room for maxFrames times the channel count. The position moves only after a
// successful read, so after -1 the same frames are still next.
std::int64_t WavReader::read(float* out, std::int64_t maxFrames) {
    const std::int64_t count = std::min(maxFrames, m_frames - m_position);
    if (count <= 0) return 0;
    const int bytesPerSample = m_bits / 8;
    const std::size_t samples = static_cast<std::size_t>(count) * static_cast<std::size_t>(m_channels);
    m_raw.resize(samples * static_cast<std::size_t>(bytesPerSample));
    // With data at 44, 16-bit stereo and position 100, the read starts at 44 + 100 * 2 * 2 = 444.
    if (!readAt(m_fd.get(), m_raw.data(), m_raw.size(), m_dataOffset + m_position * m_channels * bytesPerSample)) return -1;
    const unsigned char* p = m_raw.data();
    for (std::size_t i = 0; i < samples; ++i, p += bytesPerSample) {
        float value = 0;
        if (m_float) {
            if (m_bits == 32) {
                std::uint32_t bits = le32(p);
                // Copying the bits reinterprets them as a float without breaking the aliasing
                // rules. Float samples are passed on unscaled and unclamped.
                std::memcpy(&value, &bits, 4);
            } else {
                std::uint64_t bits = static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
                double d = 0;
                std::memcpy(&d, &bits, 8);
                value = static_cast<float>(d);
            }
        } else if (m_bits == 8) {
            // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 becomes
            // 0.9921875.
            value = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        } else if (m_bits == 16) {
            value = static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
        } else if (m_bits == 24) {
            // The three bytes go to the top of the word so that their sign bit lands in bit 31;
            // shifting back by 8 then extends it. FF FF FF becomes 0xFFFFFF00, or -256, and then
            // -1.
            std::int32_t v =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16
                                          | static_cast<std::uint32_t>(p[2]) << 24)
                >> 8;
            value = static_cast<float>(v) / 8388608.0f;
        } else {
            value = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(le32(p))) / 2147483648.0);
        }
        out[i] = value;
    }
    m_position += count;
    return count;
}

// Destruction does not complete the header; without finish() the file keeps its zeroed one.
WavWriter::~WavWriter() = default;

bool WavWriter::create(const QString& path, int sampleRate, int channels) {
    m_fd = files::Descriptor(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!m_fd.isOpen()) return false;
    m_sampleRate = sampleRate;
    m_channels = channels;
    // The zeros hold the header's place and move the file position to 44, where the first samples
    // go.
    unsigned char header[44] = {};
    return writeAll(m_fd.get(), header, sizeof header);
}

// `count` is in samples, not frames, so it covers all the channels together.
bool WavWriter::write(const float* samples, std::size_t count) {
    m_buffer.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float scaled = std::nearbyint(samples[i] * 32768.0f);
        // 1.0 scales to 32768, one more than 16 bits can hold, and is clamped to 32767. Clamping
        // must precede the cast, as converting an out-of-range float is undefined.
        m_buffer[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
    const std::size_t bytes = count * sizeof(std::int16_t);
    // The buffer is written as it lies in memory, which matches the format only on a little-endian
    // host.
    if constexpr (std::endian::native != std::endian::little) return false;
    if (!writeAll(m_fd.get(), m_buffer.data(), bytes)) return false;
    m_dataBytes += bytes;
    return true;
}

bool WavWriter::finish() {
    if (!m_fd.isOpen()) return false;
    // The RIFF size is the data plus the 36 header bytes that follow that field, and it must fit
    // in 32 bits. 32000 data bytes give 32036 here and 32000 in the data chunk.
    if (m_dataBytes > 0xFFFFFFFFull - 36) return false;
    unsigned char header[44];
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, static_cast<std::uint32_t>(36 + m_dataBytes));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1);
    put16(header + 22, static_cast<std::uint16_t>(m_channels));
    put32(header + 24, static_cast<std::uint32_t>(m_sampleRate));
    put32(header + 28, static_cast<std::uint32_t>(m_sampleRate * m_channels * 2));
    put16(header + 32, static_cast<std::uint16_t>(m_channels * 2));
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, static_cast<std::uint32_t>(m_dataBytes));
    bool ok = false;
    std::size_t done = 0;
    while (done < sizeof header) {
        // The file position is at the end of the samples, so the header is written by explicit
        // offset.
        const ssize_t n = ::pwrite(m_fd.get(), header + done, sizeof header - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ok = done == sizeof header;
    // reset() stands first so that the descriptor is closed even when the header failed; an error
    // on closing also makes the result false.
    ok = m_fd.reset() == 0 && ok;
    return ok;
}

} // namespace vellora
