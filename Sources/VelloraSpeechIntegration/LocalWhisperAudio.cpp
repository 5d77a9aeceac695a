/*
 * Reads a recording in blocks, folds stereo to mono, resamples it with soxr and writes the result
 * as a mono WAV, noting on the way whether a sample rises above the silence threshold. Blocks pass
 * from the reader through the resampler to one lambda that inspects and writes the output, so the
 * signal flag describes the resampled audio, not the source. After the last block the resampler is
 * drained and the writer finished, and then the target's permissions are narrowed. Failures leave
 * by exception, and a partial target is not deleted here.
 */
#include "VelloraSpeechIntegration/LocalWhisperAudio.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/SpeechFiles.h"
#include "VelloraSpeechIntegration/WavFile.h"

#include <QFile>

#include <cmath>
#include <memory>
#include <soxr.h>
#include <sys/stat.h>
#include <vector>

namespace vellora::LocalWhisperAudio {
namespace {

using Kind = LocalSpeechError::Kind;

[[noreturn]] void invalid() { throw LocalSpeechError(Kind::invalidAudio); }

// Lets a unique_ptr own the resampler, so the throws in the middle of a conversion still release
// it.
struct SoxrDeleter {
    void operator()(soxr_t s) const { soxr_delete(s); }
};

} // namespace

Result convert(const QString& source, const QString& target, const std::function<void()>& cancellationCheck) {
    WavReader reader;
    if (!reader.open(source)) invalid();
    const int rate = reader.sampleRate();
    const int channels = reader.channels();
    // Both rate limits are inclusive. Checking them first also keeps a zero rate out of the
    // division below.
    if (rate < 8000 || rate > 96000 || channels < 1 || channels > 2 || reader.frames() < 1) invalid();
    Result result;
    result.seconds = static_cast<double>(reader.frames()) / static_cast<double>(rate);
    if (!std::isfinite(result.seconds) || result.seconds > 1800.1) invalid();

    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // The resampler has one channel because stereo is averaged before it is fed.
    std::unique_ptr<soxr, SoxrDeleter> resampler(
        soxr_create(static_cast<double>(rate), static_cast<double>(targetRate), 1, &error, &io, &quality, nullptr));
    if (error || !resampler) invalid();

    // Room for interleaved samples: a stereo block needs 8192 * 2 = 16384 floats.
    std::vector<float> input(static_cast<std::size_t>(blockFrames) * static_cast<std::size_t>(channels));
    std::vector<float> mono(blockFrames);
    std::vector<float> output(blockFrames);

    WavWriter writer;
    if (!writer.create(target, targetRate, 1)) invalid();

    // One 16-bit step is about 0.0000305. The comparison is strict, so a sample of exactly one
    // step still counts as silence.
    const float threshold = 1.0f / 32768.0f;
    const auto deliver = [&](std::size_t produced) {
        for (std::size_t i = 0; i < produced; ++i) {
            const float sample = output[i];
            if (!std::isfinite(sample)) invalid();
            if (std::fabs(sample) > threshold) result.signal = true;
        }
        if (produced > 0 && !writer.write(output.data(), produced)) invalid();
    };

    // A stop requested earlier ends the work before the first block is read.
    if (cancellationCheck) cancellationCheck();
    for (;;) {
        const std::int64_t got = reader.read(input.data(), blockFrames);
        if (got < 0) invalid();
        if (got == 0) break;
        const float* feed = input.data();
        if (channels == 2) {
            // Halving the sum keeps the mix in range: 1.0 and 0.5 give 0.75, where a plain sum
            // would reach 1.5.
            for (std::int64_t i = 0; i < got; ++i) mono[static_cast<std::size_t>(i)] = 0.5f * (input[2 * i] + input[2 * i + 1]);
            feed = mono.data();
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            if (!std::isfinite(feed[i])) invalid();
        }
        std::size_t offered = static_cast<std::size_t>(got);
        // soxr may take only part of the input once the output buffer is full. From 8 kHz, 8192
        // frames become about 16384, twice what the buffer holds, so the rest is offered again
        // from where it stopped.
        while (offered > 0) {
            std::size_t used = 0, produced = 0;
            error = soxr_process(resampler.get(), feed, offered, &used, output.data(), output.size(), &produced);
            if (error) invalid();
            deliver(produced);
            feed += used;
            offered -= used;
            // With nothing consumed and nothing produced, the loop would never end.
            if (used == 0 && produced == 0) invalid();
        }
        if (cancellationCheck) cancellationCheck();
    }
    // Drain what the filter still holds.
    for (;;) {
        // A null input tells soxr that no more audio follows. Without this step the end of the
        // recording would be missing from the target.
        std::size_t produced = 0;
        error = soxr_process(resampler.get(), nullptr, 0, nullptr, output.data(), output.size(), &produced);
        if (error) invalid();
        if (produced == 0) break;
        deliver(produced);
    }
    if (!writer.finish()) invalid();
    if (::chmod(QFile::encodeName(target).constData(), 0600) != 0)
        throw LocalSpeechError::unsafeFile(SpeechFiles::lastComponent(target));
    return result;
}

} // namespace vellora::LocalWhisperAudio
