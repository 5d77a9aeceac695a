#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Private folders and files for user data, and the one atomic write.
// Every function throws vellora::FileError (with errno) on failure and never
// follows a symbolic link at the final path component.
namespace vellora::files {

// Creates `path` and missing parents with mode 0700; an existing folder is
// tightened to 0700. Refuses a symbolic link or a non-folder at `path`.
void ensurePrivateFolder(const QString& path);

// Opens a file with O_NOFOLLOW | O_CLOEXEC (plus `flags`, e.g. O_RDWR | O_CREAT);
// created files get mode 0600. Refuses non-regular files. Returns the descriptor,
// which the caller owns.
int openPrivateFile(const QString& path, int flags);

// Reads a whole private regular file (no symbolic links). Throws when it is
// larger than `maxBytes`. Returns std::nullopt when the file does not exist.
std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes);

// Writes `data` to a hidden temporary file in the same folder (mode 0600),
// fsyncs it, renames it over `path` and fsyncs the folder. On any failure the
// temporary file is removed and `path` keeps its previous content. Refuses when
// `path` is a symbolic link.
void writeAtomically(const QString& path, QByteArrayView data);

// fsync of a folder, so that a rename or creation inside it is durable.
void syncFolder(const QString& folderPath);

// Removes a file; a missing file is not an error.
void removeFile(const QString& path);

// True when `path` exists and is a symbolic link (lstat).
bool isSymbolicLink(const QString& path);

} // namespace vellora::files
