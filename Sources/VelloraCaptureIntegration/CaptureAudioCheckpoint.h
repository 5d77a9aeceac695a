#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace vellora {

// The committed state of a capture journal: the whole content of
// "capture.json". `sha256` is the digest of the first `bytes` bytes of
// "source.pcm".
struct CaptureAudioCheckpoint {
    int version = 1;
    QUuid sessionID;
    QString language;
    qint64 bytes = 0;
    QString sha256;
    bool inputClosed = false;

    // The readers' rule for `language`: at most 128 bytes of UTF-8.
    static bool isStorableLanguage(const QString& language) { return language.toUtf8().size() <= 128; }

    double duration() const { return static_cast<double>(bytes) / 48'000.0; }

    // Compact one-line JSON; the session identifier in upper case.
    QByteArray encode() const;
    // Throws CheckpointDecodingError unless `json` is an object holding the
    // six keys with the right JSON types; other keys are ignored. Values are
    // not validated here (see CaptureAudioJournal::readCheckpoint).
    static CaptureAudioCheckpoint decode(const QByteArray& json);

    friend bool operator==(const CaptureAudioCheckpoint&, const CaptureAudioCheckpoint&) = default;
};

} // namespace vellora
