#pragma once

#include <QByteArray>
#include <QtEndian>

// The audio the journal writer process records: sample n of the stream is a
// function of n alone, so a test can check any prefix of "source.pcm".
namespace vellora::test {

inline void fillPattern(QByteArray& chunk, qint64 streamOffset) {
    for (qsizetype i = 0; i + 1 < chunk.size(); i += 2) {
        const qint64 n = (streamOffset + i) / 2;
        qToLittleEndian<qint16>(static_cast<qint16>((n * 37) % 30011 - 15005), chunk.data() + i);
    }
}

inline QByteArray patternAt(qint64 streamOffset, qint64 bytes) {
    QByteArray out(bytes, '\0');
    fillPattern(out, streamOffset);
    return out;
}

} // namespace vellora::test
