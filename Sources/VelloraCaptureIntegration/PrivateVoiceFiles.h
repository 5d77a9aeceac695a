#pragma once

#include "VelloraSupport/PrivateFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Stateless file operations for recorded voice. Failures of the file layer
// itself (missing file, denied permission, failed write) are thrown as
// vellora::FileError carrying errno; the module's own refusals are
// VoiceCaptureError. Callers serialise access to one folder themselves.
namespace vellora::PrivateVoiceFiles {

// The folder exists with mode 0700. Refuses a folder that is, or lies below,
// a symbolic link ("Voice storage cannot use a redirected folder.").
void directory(const QString& folder);

// Replaces `destination` with exactly `bytes`: hidden ".voice-<UUID>.tmp"
// in the same folder, fsync, rename, fsync of the folder. The temporary file
// never survives the call.
void atomic(QByteArrayView bytes, const QString& destination);

// Removes the ".voice-<UUID>.tmp" files that a writer killed inside atomic()
// left behind. Only for a folder that no journal is writing (its recovery
// lease held): a live writer's temporary file would go too.
void sweepTemporaryFiles(const QString& folder);

// The path (not followed) is a regular file.
void regular(const QString& path);

// Lowercase hex SHA-256 of the first `bytes` bytes (the whole file when
// absent). Reads at most 1 MiB at a time and never past `bytes`.
QString digest(const QString& path, std::optional<qint64> bytes = std::nullopt);

// 64 lowercase hexadecimal characters of a raw digest.
QString hex(QByteArrayView rawDigest);

// True when `text` is exactly 64 hexadecimal digits (either case).
bool isDigestText(const QString& text);

} // namespace vellora::PrivateVoiceFiles

namespace vellora::voicefiles {

// Writes every byte at `offset` (pwrite); throws vellora::FileError.
void writeAllAt(int fd, QByteArrayView data, qint64 offset, const QString& path);

// Writes every byte at the current position; throws vellora::FileError.
void writeAll(int fd, QByteArrayView data, const QString& path);

// Reads up to `count` bytes, retrying on EINTR; returns the number read (0 at end).
qint64 readSome(int fd, char* buffer, qint64 count, const QString& path);

} // namespace vellora::voicefiles
