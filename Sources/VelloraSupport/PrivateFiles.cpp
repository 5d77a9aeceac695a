/*
 * Prepares folders with mode 0700, opens and reads regular files without following a final
 * symbolic link, and replaces files through a temporary one that is renamed into place. A failure
 * reported to the caller ends in throwFileError(), unless the raise callback of a folder policy or
 * an AtomicFile throws first. Open descriptors are held by an object that closes them when an
 * exception passes. An AtomicFile is constructed, written and then committed, in that order;
 * destroyed before its rename, it removes the temporary file and leaves the destination as it was.
 */
#include "VelloraSupport/PrivateFiles.h"

#include "VelloraSupport/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora::files {

// The message carries the file name without its folders, as in "Could not read the file (a.txt): "
// and the system's text. `error` is a copy of errno, so calls made while building the message
// cannot change it.
void throwFileError(const QString& what, const QString& path, int error) {
    throw FileError(what + QStringLiteral(" (") + QFileInfo(path).fileName() + QStringLiteral("): ")
                        + QString::fromLocal8Bit(std::strerror(error)),
                    error);
}

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// Forgets the number even when close() fails, so a second call returns 0 and cannot close a
// descriptor that was since handed out again.
int Descriptor::reset() noexcept {
    if (m_fd < 0) return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result;
}

// write() may accept only part of the data: of 10 bytes it may take 4, and the loop goes on with
// the remaining 6. An interrupted call is repeated from the same position; empty data makes no
// call.
void writeAll(int fd, QByteArrayView data, const QString& path, const QString& what) {
    const char* bytes = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            throwFileError(what, path, errno);
        }
        bytes += written;
        left -= written;
    }
}

// Returns what one read() delivers, which may be less than `count`; 0 means the end of the file.
// Callers loop until they see it.
qint64 readSome(int fd, char* buffer, qint64 count, const QString& path, const QString& what) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(count));
        if (got >= 0) return got;
        if (errno != EINTR) throwFileError(what, path, errno);
    }
}

namespace {

// Keeps a lone "/", so the root never turns into an empty path.
QString withoutTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The path with its last component removed, textually: "a/b/.." gives "a/b",
// never "a" or what "b" links to. "/" for a top-level folder, empty for a
// bare relative name.
QString parentFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    if (slash == 0) return QStringLiteral("/");
    return withoutTrailingSlashes(path.left(slash));
}

// The added slash keeps siblings apart: "/a/bc" is not inside "/a/b", while "/a/b" itself and
// "/a/b/c" are. An empty `top` contains nothing.
bool isInside(const QString& path, const QString& top) {
    if (top.isEmpty()) return false;
    if (top == QStringLiteral("/")) return path.startsWith(QLatin1Char('/'));
    return path == top || path.startsWith(top + QLatin1Char('/'));
}

// The first three kinds come from a check, not from a failed system call, so they carry a fixed
// error code instead of `fault.error`.
[[noreturn]] void raiseDefault(const FolderFault& fault) {
    using Kind = FolderFault::Kind;
    switch (fault.kind) {
    case Kind::redirected:
        throwFileError(QStringLiteral("Refused a symbolic link where a folder belongs"), fault.path, ELOOP);
    case Kind::notFolder:
        throwFileError(QStringLiteral("A file stands where a folder belongs"), fault.path, ENOTDIR);
    case Kind::notOwned:
        throwFileError(QStringLiteral("The folder belongs to another user"), fault.path, EPERM);
    case Kind::inspect:
        throwFileError(QStringLiteral("Could not inspect the folder"), fault.path, fault.error);
    case Kind::create:
        throwFileError(QStringLiteral("Could not create the folder"), fault.path, fault.error);
    case Kind::sync:
        throwFileError(QStringLiteral("Could not synchronise the folder"), fault.path, fault.error);
    case Kind::protect:
        throwFileError(QStringLiteral("Could not make the folder private"), fault.path, fault.error);
    }
    throwFileError(QStringLiteral("Could not prepare the folder"), fault.path, fault.error);
}

} // namespace

// Works in three steps: an optional walk up the parents in search of links and files, optional
// creation of what is missing, and a last check of the folder itself that runs under every policy.
// Each step relies on `raise` not returning.
void preparePrivateFolder(const QString& path, const PrivateFolderPolicy& policy) {
    const auto raise = [&](FolderFault::Kind kind, const QString& at, int error) {
        const FolderFault fault{kind, at, error};
        if (policy.raise) policy.raise(fault);
        raiseDefault(fault); // also when a mapper returned instead of throwing
    };
    // Trailing slashes only are dropped: a "name/" would make lstat follow a
    // link, and folding "link/.." textually would check another folder than
    // the one the system resolves.
    const QString folder = withoutTrailingSlashes(path);
    if (policy.walkParents && folder != QStringLiteral("/")) {
        // With `linkWalkTop` "/home/u", the folder "/home/u/a/b" has itself, "/home/u/a" and
        // "/home/u" inspected. A folder outside that top is walked up to the root, or to the end
        // of a relative path.
        const bool bounded = isInside(folder, policy.linkWalkTop);
        for (QString current = folder; !current.isEmpty() && current != QStringLiteral("/"); current = parentFolder(current)) {
            struct stat info {};
            // A component that cannot be inspected is passed over here: a missing one may still be
            // created below, and the last check reports what remains.
            if (::lstat(nativePath(current).constData(), &info) == 0) {
                if (S_ISLNK(info.st_mode)) raise(FolderFault::Kind::redirected, current, ELOOP);
                if (!S_ISDIR(info.st_mode)) raise(FolderFault::Kind::notFolder, current, ENOTDIR);
            }
            // Tested after the inspection, so the top folder is itself checked before the walk
            // ends.
            if (bounded && current == policy.linkWalkTop) break;
        }
    }
    if (policy.create) {
        // Create what is missing, top down, each new folder private from the start.
        QStringList missing;
        // Climbs to the nearest existing ancestor. For "/a/b/c" with only "/a" present, prepending
        // leaves "/a/b", then "/a/b/c", the order mkdir() needs.
        for (QString current = folder; !current.isEmpty() && current != QStringLiteral("/"); current = parentFolder(current)) {
            struct stat info {};
            if (::lstat(nativePath(current).constData(), &info) == 0) break;
            // ENOTDIR and the like: something in the way that mkdir cannot pass.
            if (errno != ENOENT) raise(FolderFault::Kind::create, current, errno);
            missing.prepend(current);
        }
        for (const QString& made : std::as_const(missing)) {
            if (::mkdir(nativePath(made).constData(), 0700) != 0) {
                // Something took the name since the walk above, such as another process creating
                // the same folder. For the requested folder, the last check decides whether it
                // will do.
                if (errno == EEXIST) continue;
                raise(FolderFault::Kind::create, made, errno);
            }
            // A new folder is an entry in its parent, so the parent is what must be synchronised
            // for the entry to survive a crash.
            if (!policy.syncParents) continue;
            QString parent = parentFolder(made);
            // A bare relative name has no parent in its text; it lies in the current directory.
            if (parent.isEmpty()) parent = QStringLiteral(".");
            const int holder = ::open(nativePath(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (holder < 0) raise(FolderFault::Kind::sync, parent, errno);
            Descriptor closer(holder);
            // EINVAL is tolerated because some file systems cannot synchronise a directory.
            if (::fsync(holder) != 0 && errno != EINVAL) raise(FolderFault::Kind::sync, parent, errno);
        }
    }
    struct stat info {};
    if (::lstat(nativePath(folder).constData(), &info) != 0) {
        // Saved at once, because the lstat() calls below overwrite errno.
        const int error = errno;
        // Name the topmost folder that is missing: the one a user would have to make.
        QString missing = folder;
        if (error == ENOENT) {
            for (QString above = parentFolder(missing); !above.isEmpty() && above != QStringLiteral("/");
                 above = parentFolder(above)) {
                struct stat parent {};
                // Stops at the first ancestor that exists or fails for another reason. For
                // "/a/b/c" with only "/a" present, the fault names "/a/b".
                if (::lstat(nativePath(above).constData(), &parent) == 0 || errno != ENOENT) break;
                missing = above;
            }
        }
        raise(FolderFault::Kind::inspect, missing, error);
    }
    if (S_ISLNK(info.st_mode)) raise(FolderFault::Kind::redirected, folder, ELOOP);
    if (!S_ISDIR(info.st_mode)) raise(FolderFault::Kind::notFolder, folder, ENOTDIR);
    if (policy.requireOwner && info.st_uid != ::geteuid()) raise(FolderFault::Kind::notOwned, folder, EPERM);
    // The mask also covers the set-id and sticky bits, so 02700 is corrected as well as 0755. It
    // also restores owner bits that the umask took from a new folder. Without `policy.create` the
    // mode is neither judged nor changed.
    if (policy.create && (info.st_mode & 07777) != 0700 && ::chmod(nativePath(folder).constData(), 0700) != 0)
        raise(FolderFault::Kind::protect, folder, errno);
}

void ensurePrivateFolder(const QString& path) { preparePrivateFolder(QDir::cleanPath(path), PrivateFolderPolicy{}); }

// Opening a FIFO would wait for a writer: open without blocking, refuse what
// is not a regular file, then restore the caller's blocking mode.
static void restoreBlocking(int fd, int flags, const QString& path) {
    // A caller who asked for O_NONBLOCK keeps it.
    if (flags & O_NONBLOCK) return;
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0)
        throwFileError(QStringLiteral("Could not open the file"), path, errno);
}

// The caller owns the returned descriptor and must close it. O_NOFOLLOW covers only the last path
// component, and the mode 0600 matters only when `flags` contains O_CREAT.
int openPrivateFile(const QString& path, int flags) {
    const int fd = ::open(nativePath(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) throwFileError(QStringLiteral("Could not open the file"), path, errno);
    // Closes the descriptor if a check below throws; release() at the end hands it over still
    // open.
    Descriptor guard(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) throwFileError(QStringLiteral("Could not inspect the file"), path, errno);
    if (!S_ISREG(info.st_mode)) throwFileError(QStringLiteral("Refused a file that is not a regular file"), path, EINVAL);
    restoreBlocking(fd, flags, path);
    return guard.release();
}

// None means that no such file exists; an empty file gives an empty array. Other failures throw.
std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes) {
    const int raw = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (raw < 0) {
        if (errno == ENOENT) return std::nullopt;
        throwFileError(QStringLiteral("Could not open the file"), path, errno);
    }
    Descriptor fd(raw);
    struct stat info {};
    // Asks the open descriptor, not the path, so the file judged is the one read, even if the name
    // is given to another file meanwhile.
    if (::fstat(fd.get(), &info) != 0) throwFileError(QStringLiteral("Could not inspect the file"), path, errno);
    if (!S_ISREG(info.st_mode)) throwFileError(QStringLiteral("Refused a file that is not a regular file"), path, EINVAL);
    if (info.st_size > maxBytes) throwFileError(QStringLiteral("The file is larger than allowed"), path, EFBIG);
    restoreBlocking(fd.get(), 0, path);
    QByteArray data;
    data.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[65536];
    for (;;) {
        const qint64 got = readSome(fd.get(), buffer, sizeof buffer, path, QStringLiteral("Could not read the file"));
        if (got == 0) break;
        // Counted again because the file may grow after its size was taken. With `maxBytes` 10,
        // ten bytes are returned and an eleventh throws.
        if (data.size() + got > maxBytes) throwFileError(QStringLiteral("The file is larger than allowed"), path, EFBIG);
        data.append(buffer, got);
    }
    return data;
}

void syncFolder(const QString& folderPath) {
    const int raw = ::open(nativePath(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raw < 0) throwFileError(QStringLiteral("Could not open the folder"), folderPath, errno);
    Descriptor fd(raw);
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        throwFileError(QStringLiteral("Could not synchronise the folder"), folderPath, errno);
}

AtomicFile::AtomicFile(QString destination, const QString& temporaryPrefix, Raise raise)
    : m_destination(std::move(destination)), m_raise(std::move(raise)) {
    const QFileInfo target(m_destination);
    // For "config.json" the default prefix is ".config.json.", followed by an upper-case UUID and
    // ".tmp". The temporary file shares the destination's folder, because rename() cannot cross
    // file systems.
    const QString prefix = temporaryPrefix.isEmpty() ? QLatin1Char('.') + target.fileName() + QLatin1Char('.') : temporaryPrefix;
    m_temporary = target.absolutePath() + QLatin1Char('/') + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                  + QStringLiteral(".tmp");
    // Exclusive and no-follow: never write through a planted link or into a
    // file that someone else holds.
    m_fd = ::open(nativePath(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // When this throws, the destructor does not run, and there is no descriptor or file of this
    // object to clean up.
    if (m_fd < 0) fail(Stage::create, errno);
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    // Also runs after a commit that failed before or at the rename, so the temporary file does not
    // stay behind.
    if (!m_moved) ::unlink(nativePath(m_temporary).constData());
}

// The callback sees the failure first and may throw an error of its own; if it returns, the
// default error follows. Both are given the destination, not the temporary name.
void AtomicFile::fail(Stage stage, int error) const {
    if (m_raise) m_raise(stage, m_destination, error);
    switch (stage) {
    case Stage::create:
        throwFileError(QStringLiteral("Could not create a temporary file"), m_destination, error);
    case Stage::write:
        throwFileError(QStringLiteral("Could not write the file"), m_destination, error);
    case Stage::sync:
        throwFileError(QStringLiteral("Could not synchronise the file"), m_destination, error);
    case Stage::close:
        throwFileError(QStringLiteral("Could not close the file"), m_destination, error);
    case Stage::rename:
        throwFileError(QStringLiteral("Could not move the file into place"), m_destination, error);
    case Stage::syncFolder:
        throwFileError(QStringLiteral("Could not synchronise the folder"), m_destination, error);
    }
    throwFileError(QStringLiteral("Could not write the file"), m_destination, error);
}

// May be called repeatedly, each piece following the last. A failure is caught and sent through
// fail(), so that the callback hears of it too.
void AtomicFile::write(QByteArrayView bytes) {
    if (m_fd < 0) fail(Stage::write, EBADF);
    try {
        writeAll(m_fd, bytes, m_destination, QStringLiteral("Could not write the file"));
    } catch (const FileError& error) {
        fail(Stage::write, error.systemError());
    }
}

void AtomicFile::commit() {
    // Also refuses a second commit, since the first one gave up the descriptor.
    if (m_fd < 0) fail(Stage::close, EBADF);
    // The contents must reach the disk before the rename; otherwise a crash could leave the
    // destination's name on incomplete data.
    if (::fsync(m_fd) != 0) fail(Stage::sync, errno);
    // Closed exactly once, whatever follows: a second close could hit a
    // descriptor that another thread has just been given.
    if (::close(std::exchange(m_fd, -1)) != 0) fail(Stage::close, errno);
    // rename() replaces an existing destination atomically.
    if (::rename(nativePath(m_temporary).constData(), nativePath(m_destination).constData()) != 0) fail(Stage::rename, errno);
    // The temporary name is gone from here on, so the destructor has nothing to unlink. If
    // synchronising the folder fails below, the call throws although the new contents already
    // stand at the destination.
    m_moved = true;
    const int folder =
        ::open(nativePath(QFileInfo(m_destination).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) fail(Stage::syncFolder, errno);
    Descriptor closer(folder);
    if (::fsync(folder) != 0 && errno != EINVAL) fail(Stage::syncFolder, errno);
}

void writeAtomically(const QString& path, QByteArrayView data) {
    // rename() would replace the link itself and leave the file it points to unchanged.
    if (isSymbolicLink(path)) throwFileError(QStringLiteral("Refused to replace a symbolic link"), path, ELOOP);
    AtomicFile file(path);
    file.write(data);
    file.commit();
}

// A file that is already gone counts as removed. For a symbolic link, unlink() removes the link
// and not its target.
void removeFile(const QString& path) {
    if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT)
        throwFileError(QStringLiteral("Could not remove the file"), path, errno);
}

// A path that is missing or cannot be inspected gives false.
bool isSymbolicLink(const QString& path) {
    struct stat info {};
    return ::lstat(nativePath(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace vellora::files
