#pragma once

#include "VelloraPlatform/Update/UpdateFeed.h"

#include <QString>

namespace vellora::update {

// Limits of an update archive, so a hostile one cannot fill the disk.
struct ArchiveLimits {
    qint64 entries = 20'000;
    qint64 entryBytes = qint64(512) << 20;
    qint64 totalBytes = qint64(2) << 30;
};

// Checks a downloaded archive against its feed item before anything reads
// it as an archive: its length, its SHA-256 and its Ed25519ph signature by
// the pinned key. Throws UpdaterError (verificationFailed).
void verifyArchive(const QString& path, const UpdateItem& item, const QByteArray& publicKey);

// Extracts a verified ZIP of an installation tree into the new folder
// `tree`: only files and folders, relative paths without "..", "." or empty
// parts, modes 0755 (folders, executables) or 0644, within `limits`. The
// tree's marker must match the item and list exactly its files, among them
// bin/vellora. Throws UpdaterError (extractionFailed).
void extractArchive(const QString& archive, const QString& tree, const UpdateItem& item, const ArchiveLimits& limits = {});

} // namespace vellora::update
