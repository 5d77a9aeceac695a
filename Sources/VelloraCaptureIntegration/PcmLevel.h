#pragma once

#include <QByteArrayView>
#include <QtEndian>

#include <cmath>

// Levels of capture-stream (s16le) audio.
namespace vellora::pcm {

// Root mean square of the whole 16-bit samples, each divided by 32,768;
// 0 for fewer than two bytes.
inline double rms16(QByteArrayView bytes) {
    const qsizetype samples = bytes.size() / 2;
    if (samples < 1) return 0.0;
    double sum = 0.0;
    for (qsizetype i = 0; i < samples; ++i) {
        const double value = qFromLittleEndian<qint16>(bytes.data() + 2 * i) / 32768.0;
        sum += value * value;
    }
    return std::sqrt(sum / static_cast<double>(samples));
}

} // namespace vellora::pcm
