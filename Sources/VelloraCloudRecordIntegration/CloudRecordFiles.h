#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The file operations of cloud record storage. Synchronous, stateless and
// blocking: callers run them off the main thread and serialise work on one
// folder themselves. Their own refusals are CloudRecordStorageError; the
// system's failures of folder creation, file writes, synchronisation, close
// and read are passed on as vellora::FileError.
//
// A private folder is a directory reached without a symbolic link, owned by
// the effective user, giving nothing to group or others; a private regular
// file is a regular file with one link, owned by the effective user,
// giving nothing to group or others.
namespace vellora::CloudRecordFiles {

// Checks (and with `create`, makes with mode 0700 and synchronises) a
// private folder. No component from the folder up to the user's data home
// (when the folder lies inside it, else up to the root) may be a link or a
// non-folder. An existing folder open to others is refused, never repaired.
void directory(const QString& folder, bool create);

// Replaces `target` in one rename with exactly `bytes`, through the hidden
// temporary ".cloud-record-<UUID>.tmp" beside it; the folder must exist and
// be private, an existing target must be a private regular file. A failed
// write leaves the target as it was and no temporary file behind.
void atomic(QByteArrayView bytes, const QString& target);

// The whole content of a private regular file of at most `maximumBytes`
// bytes, refused from its size before anything is read.
QByteArray read(const QString& path, qint64 maximumBytes);

// Opens `path` without following a link and checks it as a private regular file.
void validateFile(const QString& path);

// Throws unless the open descriptor's file is a private regular file.
void check(int descriptor);

// The names in `folder` except "." and "..", in the order the system
// lists them; a failure of the listing is the system's FileError.
QStringList entries(const QString& folder);

// The user's data home with its links resolved, once per process; the link
// walk of directory() stops there, so callers build their roots from it.
const QString& dataHome();

} // namespace vellora::CloudRecordFiles
