#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"

#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSupport/Error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora::voicefiles {

using files::throwFileError;

void writeAllAt(int fd, QByteArrayView data, qint64 offset, const QString& path) {
    const char* bytes = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, bytes, static_cast<size_t>(left), static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            throwFileError(QStringLiteral("Could not write voice data"), path, errno);
        }
        bytes += written;
        left -= written;
        offset += written;
    }
}

void writeAll(int fd, QByteArrayView data, const QString& path) {
    files::writeAll(fd, data, path, QStringLiteral("Could not write voice data"));
}

qint64 readSome(int fd, char* buffer, qint64 count, const QString& path) {
    return files::readSome(fd, buffer, count, path, QStringLiteral("Could not read voice data"));
}

} // namespace vellora::voicefiles

namespace vellora::PrivateVoiceFiles {

using files::Descriptor;
using files::nativePath;
using files::throwFileError;

namespace {

constexpr qint64 chunkBytes = 1'048'576;

QString withoutTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The path with its last component removed, textually: "a/b/.." gives
// "a/b", never "a" or what "b" links to. "/" for a top-level folder, empty
// for a bare relative name.
QString parentFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    if (slash == 0) return QStringLiteral("/");
    return withoutTrailingSlashes(path.left(slash));
}

} // namespace

void directory(const QString& folder) {
    // Trailing slashes only are dropped: a "name/" would make lstat follow a
    // link, and folding "link/.." textually would check a different folder
    // from the one the system resolves.
    const QString clean = withoutTrailingSlashes(folder);
    if (clean != QStringLiteral("/")) {
        // Walk up from the folder itself, stopping before "/": a link anywhere
        // on the path could redirect recorded voice out of the private tree.
        QString current = clean;
        while (!current.isEmpty() && current != QStringLiteral("/")) {
            struct stat info {};
            if (::lstat(nativePath(current).constData(), &info) == 0 && S_ISLNK(info.st_mode))
                throw VoiceCaptureError(QStringLiteral("Voice storage cannot use a redirected folder."));
            current = parentFolder(current);
        }
    }
    // Create what is missing, top down, each new folder private from the start.
    QStringList missing;
    for (QString current = clean; !current.isEmpty() && current != QStringLiteral("/"); current = parentFolder(current)) {
        struct stat info {};
        if (::lstat(nativePath(current).constData(), &info) == 0) break;
        missing.prepend(current);
    }
    for (const QString& path : std::as_const(missing)) {
        if (::mkdir(nativePath(path).constData(), 0700) != 0) {
            if (errno == EEXIST) continue;
            throwFileError(QStringLiteral("Could not create the voice folder"), path, errno);
        }
        // A new folder's name lives in its parent: without an fsync there a
        // power cut can lose the folder and every checkpoint inside it.
        QString parent = parentFolder(path);
        if (parent.isEmpty()) parent = QStringLiteral(".");
        Descriptor holder(::open(nativePath(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!holder.isOpen() || ::fsync(holder.get()) != 0)
            throwFileError(QStringLiteral("Could not synchronize the voice folder"), parent, errno);
    }
    if (::chmod(nativePath(clean).constData(), 0700) != 0)
        throwFileError(QStringLiteral("Could not make the voice folder private"), clean, errno);
}

void atomic(QByteArrayView bytes, const QString& destination) {
    const QString folder = QFileInfo(destination).path();
    const QString temporary = folder + QStringLiteral("/.voice-")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                              + QStringLiteral(".tmp");
    const QByteArray temporaryNative = nativePath(temporary);
    Descriptor file(::open(temporaryNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen()) throw VoiceCaptureError(QStringLiteral("Could not create voice data. Check free space and permissions."));
    // Whatever happens below, the temporary file must not outlive the call.
    struct Cleanup {
        const QByteArray& path;
        Descriptor& file;
        ~Cleanup() {
            file.reset();
            ::unlink(path.constData());
        }
    } cleanup{temporaryNative, file};

    voicefiles::writeAll(file.get(), bytes, temporary);
    if (::fsync(file.get()) != 0) throwFileError(QStringLiteral("Could not synchronize voice data"), temporary, errno);
    if (file.reset() != 0) throwFileError(QStringLiteral("Could not close voice data"), temporary, errno);
    if (::rename(temporaryNative.constData(), nativePath(destination).constData()) != 0)
        throw VoiceCaptureError(QStringLiteral("Could not commit voice data. Its earlier version was kept."));
    // fsync the folder too: a rename is not durable without it.
    Descriptor dir(::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isOpen() || ::fsync(dir.get()) != 0)
        throw VoiceCaptureError(QStringLiteral("Could not synchronize voice storage."));
}

void regular(const QString& path) {
    struct stat info {};
    if (::lstat(nativePath(path).constData(), &info) != 0)
        throwFileError(QStringLiteral("Could not inspect voice data"), path, errno);
    if (!S_ISREG(info.st_mode))
        throw VoiceCaptureError(QStringLiteral("Voice data is not a regular file. The original was kept."));
}

QString digest(const QString& path, std::optional<qint64> bytes) {
    regular(path);
    Descriptor file(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen()) throwFileError(QStringLiteral("Could not open voice data"), path, errno);
    // The path was checked before the open; check what was opened as well.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throwFileError(QStringLiteral("Could not inspect voice data"), path, errno);
    if (!S_ISREG(info.st_mode))
        throw VoiceCaptureError(QStringLiteral("Voice data is not a regular file. The original was kept."));

    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 remaining = bytes.value_or(std::numeric_limits<qint64>::max());
    QByteArray buffer;
    while (remaining >= 1) {
        const qint64 want = std::min(remaining, chunkBytes);
        if (buffer.size() < want) buffer.resize(want);
        const qint64 got = voicefiles::readSome(file.get(), buffer.data(), want, path);
        if (got == 0) break;
        hash.addData(QByteArrayView(buffer.constData(), got));
        remaining -= got;
    }
    if (bytes && remaining != 0)
        throw VoiceCaptureError(QStringLiteral("The recording is shorter than its saved checkpoint."));
    return hex(hash.result());
}

QString hex(QByteArrayView rawDigest) { return QString::fromLatin1(rawDigest.toByteArray().toHex()); }

bool isDigestText(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!digit) return false;
    }
    return true;
}

} // namespace vellora::PrivateVoiceFiles
