/*
 * Gives the capture tests their shared tools: hashing and whole-file access, generated 16-bit
 * audio, and checks on thrown errors. The audio depends on the arguments alone, so a test can
 * generate it again and compare it with what was stored. The two error checks run a callable and
 * fail the test when nothing or another standard exception is thrown.
 */
#pragma once

#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSupport/Error.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace vellora::test {

inline QString sha256Hex(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so a test that must tell the two apart has to
    // check for existence itself.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline void writeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    // The ASSERT macros return from this helper alone; the calling test carries on after a failure
    // here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), bytes.size()), bytes.size());
}

// Capture-stream bytes (s16le) of a counting pattern, different at every offset.
inline QByteArray patternPCM(qint64 bytes, int seed = 0) {
    QByteArray out(bytes, '\0');
    // Stops before an incomplete sample, so an odd length leaves its last byte zero.
    for (qint64 i = 0; i + 1 < bytes; i += 2) {
        // With seed 0 the samples start at -10000, -9993, -9986; the remainder keeps them below
        // 10000.
        const qint16 sample = static_cast<qint16>((i / 2 * 7 + seed * 131) % 20000 - 10000);
        qToLittleEndian<qint16>(sample, out.data() + i);
    }
    return out;
}

// A sine tone at 24 kHz, s16le, of `amplitude` (0..1 of full scale).
inline QByteArray tonePCM(qint64 bytes, double amplitude, double hertz = 440.0) {
    QByteArray out(bytes, '\0');
    for (qint64 i = 0; i + 1 < bytes; i += 2) {
        const double t = static_cast<double>(i / 2) / 24'000.0;
        // An amplitude of 1 peaks at 32767, the largest qint16; a larger one would no longer fit
        // the cast.
        const auto sample = static_cast<qint16>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hertz * t)));
        qToLittleEndian<qint16>(sample, out.data() + i);
    }
    return out;
}

// Runs `body` and checks that it throws exactly VoiceCaptureError with `sentence`.
inline void expectSentence(const std::function<void()>& body, const QString& sentence) {
    try {
        body();
        ADD_FAILURE() << "expected \"" << sentence.toStdString() << "\", nothing was thrown";
    } catch (const VoiceCaptureError& error) {
        // Compares the full text, so changing a sentence shown to the user also means changing the
        // tests that expect it.
        EXPECT_EQ(error.description().toStdString(), sentence.toStdString());
    } catch (const std::exception& error) {
        ADD_FAILURE() << "expected \"" << sentence.toStdString() << "\", got " << typeid(error).name() << ": " << error.what();
    }
}

// Runs `body` and checks that it throws a file-layer error with errno `code`.
inline void expectFileError(const std::function<void()>& body, int code) {
    try {
        body();
        ADD_FAILURE() << "expected a file error " << code << ", nothing was thrown";
    } catch (const FileError& error) {
        // Compares the error number, not the text, and prints the text when the numbers differ.
        EXPECT_EQ(error.systemError(), code) << error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "expected a file error, got " << typeid(error).name() << ": " << error.what();
    }
}

} // namespace vellora::test
