#include "VelloraSupport/PrivateFiles.h"

#include "VelloraSupport/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora::files {

void throwFileError(const QString& what, const QString& path, int error) {
    throw FileError(what + QStringLiteral(" (") + QFileInfo(path).fileName() + QStringLiteral("): ")
                        + QString::fromLocal8Bit(std::strerror(error)),
                    error);
}

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

int Descriptor::reset() noexcept {
    if (m_fd < 0) return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result;
}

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

qint64 readSome(int fd, char* buffer, qint64 count, const QString& path, const QString& what) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(count));
        if (got >= 0) return got;
        if (errno != EINTR) throwFileError(what, path, errno);
    }
}

void ensurePrivateFolder(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    struct stat info {};
    if (::lstat(nativePath(clean).constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) throwFileError(QStringLiteral("Refused a symbolic link where a folder belongs"), clean, ELOOP);
        if (!S_ISDIR(info.st_mode)) throwFileError(QStringLiteral("A file stands where a folder belongs"), clean, ENOTDIR);
        if ((info.st_mode & 07777) != 0700 && ::chmod(nativePath(clean).constData(), 0700) != 0)
            throwFileError(QStringLiteral("Could not make the folder private"), clean, errno);
        return;
    }
    if (errno != ENOENT) throwFileError(QStringLiteral("Could not inspect the folder"), clean, errno);
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !QFileInfo::exists(parent)) ensurePrivateFolder(parent);
    if (::mkdir(nativePath(clean).constData(), 0700) != 0 && errno != EEXIST)
        throwFileError(QStringLiteral("Could not create the folder"), clean, errno);
    if (::chmod(nativePath(clean).constData(), 0700) != 0) throwFileError(QStringLiteral("Could not make the folder private"), clean, errno);
}

// Opening a FIFO would wait for a writer: open without blocking, refuse what
// is not a regular file, then restore the caller's blocking mode.
static void restoreBlocking(int fd, int flags, const QString& path) {
    if (flags & O_NONBLOCK) return;
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0)
        throwFileError(QStringLiteral("Could not open the file"), path, errno);
}

int openPrivateFile(const QString& path, int flags) {
    const int fd = ::open(nativePath(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) throwFileError(QStringLiteral("Could not open the file"), path, errno);
    Descriptor guard(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) throwFileError(QStringLiteral("Could not inspect the file"), path, errno);
    if (!S_ISREG(info.st_mode)) throwFileError(QStringLiteral("Refused a file that is not a regular file"), path, EINVAL);
    restoreBlocking(fd, flags, path);
    return guard.release();
}

std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes) {
    const int raw = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (raw < 0) {
        if (errno == ENOENT) return std::nullopt;
        throwFileError(QStringLiteral("Could not open the file"), path, errno);
    }
    Descriptor fd(raw);
    struct stat info {};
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
        if (data.size() + got > maxBytes) throwFileError(QStringLiteral("The file is larger than allowed"), path, EFBIG);
        data.append(buffer, got);
    }
    return data;
}

void syncFolder(const QString& folderPath) {
    const int raw = ::open(nativePath(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raw < 0) throwFileError(QStringLiteral("Could not open the folder"), folderPath, errno);
    Descriptor fd(raw);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) throwFileError(QStringLiteral("Could not synchronise the folder"), folderPath, errno);
}

void writeAtomically(const QString& path, QByteArrayView data) {
    const QFileInfo target(path);
    if (isSymbolicLink(path)) throwFileError(QStringLiteral("Refused to replace a symbolic link"), path, ELOOP);
    const QString folder = target.absolutePath();
    const QString temporary = folder + QLatin1Char('/') + QLatin1Char('.') + target.fileName() + QLatin1Char('.')
                              + QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".tmp");
    const int raw = ::open(nativePath(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0) throwFileError(QStringLiteral("Could not create a temporary file"), path, errno);
    bool renamed = false;
    try {
        Descriptor fd(raw);
        writeAll(fd.get(), data, path, QStringLiteral("Could not write the file"));
        if (::fsync(fd.get()) != 0) throwFileError(QStringLiteral("Could not synchronise the file"), path, errno);
        if (::close(fd.release()) != 0) throwFileError(QStringLiteral("Could not close the file"), path, errno);
        if (::rename(nativePath(temporary).constData(), nativePath(path).constData()) != 0)
            throwFileError(QStringLiteral("Could not move the file into place"), path, errno);
        renamed = true;
        // A rename is durable only once its folder is synchronised.
        syncFolder(folder);
    } catch (...) {
        if (!renamed) ::unlink(nativePath(temporary).constData());
        throw;
    }
}

void removeFile(const QString& path) {
    if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT) throwFileError(QStringLiteral("Could not remove the file"), path, errno);
}

bool isSymbolicLink(const QString& path) {
    struct stat info {};
    return ::lstat(nativePath(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace vellora::files
