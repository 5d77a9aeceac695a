#pragma once

#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"

#include <QString>

// Reading "source.pcm" of a voice-session folder, shared by the journal's
// writer and its readers.
namespace vellora::journalsource {

QString sourcePath(const QString& directory);
QString checkpointPath(const QString& directory);

// "source.pcm" must be a regular file; opened read-only, no-follow, and
// checked again on the descriptor. Throws "The saved recording could not be opened."
files::Descriptor open(const QString& directory);

// SHA-256 of [startByte, endByte) of an open reader, read in 1 MiB chunks.
// Throws "The recording ended before its checkpoint." when the file ends early.
QString digestRange(int fd, qint64 startByte, qint64 endByte, const QString& path);

// Opens the source of `directory` and digests the range.
QString rangeDigest(const QString& directory, qint64 startByte, qint64 endByte);

} // namespace vellora::journalsource
