#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

// Private folders and files for user data, and the one atomic write.
// Every function throws vellora::FileError (with errno) on failure and never
// follows a symbolic link at the final path component.
namespace vellora::files {

// What stopped a private folder from being prepared.
struct FolderFault {
    enum class Kind {
        redirected, // a symbolic link on the walk (`path` is the link)
        notFolder,  // something other than a folder at `path`
        notOwned,   // the folder belongs to another user
        inspect,    // lstat failed (or, when not creating, the folder is missing)
        create,     // mkdir failed
        sync,       // the parent of a new folder could not be synchronised
        protect,    // chmod to 0700 failed
    };
    Kind kind;
    QString path;
    int error = 0; // errno, where a system call failed
};

// How one module keeps its private folders.
struct PrivateFolderPolicy {
    // The symbolic-link walk checks the folder and then each parent, up to and
    // including `linkWalkTop` when the folder lies inside it, else up to the
    // root ("/" itself is never checked). Empty: only the folder itself, so
    // parents that are links are followed.
    QString linkWalkTop;
    bool walkParents = false;
    // Make missing folders (0700, top down); false only checks.
    bool create = true;
    // fsync the parent of each folder made, so that a power cut cannot lose
    // the folder's name and everything later written inside it.
    bool syncParents = false;
    // The folder must belong to the effective user.
    bool requireOwner = false;
    // Throws the module's own error for a fault; when empty, a FileError
    // "<what> (<name>): <system message>".
    std::function<void(const FolderFault&)> raise;
};

// Makes `path` a private folder by `policy`: missing folders created, the
// folder itself a real folder with mode 0700 (tightened when it was looser).
// A failure goes through `policy.raise`, which must throw.
void preparePrivateFolder(const QString& path, const PrivateFolderPolicy& policy);

// preparePrivateFolder with the default policy: `path` (cleaned) and missing
// parents made 0700; a symbolic link or a non-folder at `path` is refused.
void ensurePrivateFolder(const QString& path);

// Opens a file with O_NOFOLLOW | O_CLOEXEC (plus `flags`, e.g. O_RDWR | O_CREAT);
// created files get mode 0600. Refuses non-regular files. Returns the descriptor,
// which the caller owns.
int openPrivateFile(const QString& path, int flags);

// Reads a whole private regular file (no symbolic links). Throws when it is
// larger than `maxBytes`. Returns std::nullopt when the file does not exist.
std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes);

// A file that replaces its destination only when committed. It is written
// as a hidden temporary file in the destination's folder (created exclusively,
// mode 0600, never through a link) and removed on every way out unless the
// commit moved it into place. One thread at a time.
class AtomicFile {
public:
    enum class Stage { create, write, sync, close, rename, syncFolder };
    // Throws the module's error for a failed stage; must throw. When empty, a
    // FileError carrying errno.
    using Raise = std::function<void(Stage, const QString& path, int error)>;

    // The temporary file is "<folder>/<temporaryPrefix><random>.tmp"; the
    // default prefix is "." + the destination's name + ".".
    explicit AtomicFile(QString destination, const QString& temporaryPrefix = {}, Raise raise = {});
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(QByteArrayView bytes);
    // fsync, close, rename over the destination, then fsync of the folder: a
    // rename is not durable until its folder is synchronised.
    void commit();

    const QString& temporaryPath() const noexcept { return m_temporary; }

private:
    [[noreturn]] void fail(Stage stage, int error) const;

    QString m_destination;
    QString m_temporary;
    Raise m_raise;
    int m_fd = -1;
    bool m_moved = false;
};

// Writes `data` through an AtomicFile: on any failure the temporary file is
// removed and `path` keeps its previous content. Refuses when `path` is a
// symbolic link.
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
