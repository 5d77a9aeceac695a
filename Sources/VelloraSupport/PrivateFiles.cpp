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
namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int error) {
    throw FileError(what + QStringLiteral(" (") + QFileInfo(path).fileName() + QStringLiteral("): ")
                        + QString::fromLocal8Bit(std::strerror(error)),
                    error);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

void writeAll(int fd, QByteArrayView data, const QString& path) {
    const char* bytes = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(QStringLiteral("Could not write the file"), path, errno);
        }
        bytes += written;
        left -= written;
    }
}

} // namespace

void ensurePrivateFolder(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    struct stat info {};
    if (::lstat(native(clean).constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) fail(QStringLiteral("Refused a symbolic link where a folder belongs"), clean, ELOOP);
        if (!S_ISDIR(info.st_mode)) fail(QStringLiteral("A file stands where a folder belongs"), clean, ENOTDIR);
        if ((info.st_mode & 07777) != 0700 && ::chmod(native(clean).constData(), 0700) != 0)
            fail(QStringLiteral("Could not make the folder private"), clean, errno);
        return;
    }
    if (errno != ENOENT) fail(QStringLiteral("Could not inspect the folder"), clean, errno);
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !QFileInfo::exists(parent)) ensurePrivateFolder(parent);
    if (::mkdir(native(clean).constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("Could not create the folder"), clean, errno);
    if (::chmod(native(clean).constData(), 0700) != 0) fail(QStringLiteral("Could not make the folder private"), clean, errno);
}

int openPrivateFile(const QString& path, int flags) {
    const int fd = ::open(native(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail(QStringLiteral("Could not open the file"), path, errno);
    Descriptor guard(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail(QStringLiteral("Could not inspect the file"), path, errno);
    if (!S_ISREG(info.st_mode)) fail(QStringLiteral("Refused a file that is not a regular file"), path, EINVAL);
    return guard.release();
}

std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes) {
    const int raw = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (raw < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(QStringLiteral("Could not open the file"), path, errno);
    }
    Descriptor fd(raw);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail(QStringLiteral("Could not inspect the file"), path, errno);
    if (!S_ISREG(info.st_mode)) fail(QStringLiteral("Refused a file that is not a regular file"), path, EINVAL);
    if (info.st_size > maxBytes) fail(QStringLiteral("The file is larger than allowed"), path, EFBIG);
    QByteArray data;
    data.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(QStringLiteral("Could not read the file"), path, errno);
        }
        if (got == 0) break;
        if (data.size() + got > maxBytes) fail(QStringLiteral("The file is larger than allowed"), path, EFBIG);
        data.append(buffer, got);
    }
    return data;
}

void syncFolder(const QString& folderPath) {
    const int raw = ::open(native(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raw < 0) fail(QStringLiteral("Could not open the folder"), folderPath, errno);
    Descriptor fd(raw);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) fail(QStringLiteral("Could not synchronise the folder"), folderPath, errno);
}

void writeAtomically(const QString& path, QByteArrayView data) {
    const QFileInfo target(path);
    if (isSymbolicLink(path)) fail(QStringLiteral("Refused to replace a symbolic link"), path, ELOOP);
    const QString folder = target.absolutePath();
    const QString temporary = folder + QLatin1Char('/') + QLatin1Char('.') + target.fileName() + QLatin1Char('.')
                              + QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".tmp");
    const int raw = ::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0) fail(QStringLiteral("Could not create a temporary file"), path, errno);
    bool renamed = false;
    try {
        Descriptor fd(raw);
        writeAll(fd.get(), data, path);
        if (::fsync(fd.get()) != 0) fail(QStringLiteral("Could not synchronise the file"), path, errno);
        if (::close(fd.release()) != 0) fail(QStringLiteral("Could not close the file"), path, errno);
        if (::rename(native(temporary).constData(), native(path).constData()) != 0)
            fail(QStringLiteral("Could not move the file into place"), path, errno);
        renamed = true;
        // A rename is durable only once its folder is synchronised.
        syncFolder(folder);
    } catch (...) {
        if (!renamed) ::unlink(native(temporary).constData());
        throw;
    }
}

void removeFile(const QString& path) {
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT) fail(QStringLiteral("Could not remove the file"), path, errno);
}

bool isSymbolicLink(const QString& path) {
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace vellora::files
