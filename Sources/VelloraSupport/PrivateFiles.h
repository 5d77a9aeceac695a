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

// The building blocks of the functions above, for modules that keep files of
// their own with their own wording.

// Throws vellora::FileError "<what> (<file name>): <system message>" carrying
// `error` (an errno value).
[[noreturn]] void throwFileError(const QString& what, const QString& path, int error);

// `path` in the file system's encoding, for system calls.
QByteArray nativePath(const QString& path);

// Writes every byte at the current position, retrying on EINTR. A failure is
// thrown as throwFileError(`what`, `path`, errno).
void writeAll(int fd, QByteArrayView data, const QString& path, const QString& what);

// Reads up to `count` bytes, retrying on EINTR; returns the number read (0 at
// the end). A failure is thrown as throwFileError(`what`, `path`, errno).
qint64 readSome(int fd, char* buffer, qint64 count, const QString& path, const QString& what);

// An owned file descriptor, closed when it goes out of scope.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) noexcept : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }
    int release() noexcept {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the descriptor; returns the close(2) result (0 when nothing was open).
    int reset() noexcept;

private:
    int m_fd = -1;
};

} // namespace vellora::files
