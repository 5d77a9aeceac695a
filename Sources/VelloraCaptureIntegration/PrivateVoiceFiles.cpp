/*
 * Stores recorded voice as private files: it prepares the folder, replaces whole files through a
 * temporary one, clears leftover temporaries and hashes recordings. The file layer reports a
 * failure as a kind or stage, and two raise functions turn that into the sentence the user sees or
 * an error carrying errno. Paths that are read or deleted are inspected without following symbolic
 * links. Nothing is remembered between calls, so each function checks the file system afresh.
 */
#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"

#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSupport/Error.h"

#include "VelloraSupport/Sha256.h"

#include <QDir>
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

// Loops because pwrite may accept fewer bytes than asked: pointer, remainder and offset advance
// together. With 10 bytes at offset 100 and 4 written, the next call writes 6 at offset 104. The
// descriptor's own position never moves, and empty data makes no call.
void writeAllAt(int fd, QByteArrayView data, qint64 offset, const QString& path) {
    const char* bytes = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, bytes, static_cast<size_t>(left), static_cast<off_t>(offset));
        if (written < 0) {
            // A signal interrupted the call before anything was written, so the same range is
            // tried again.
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
const QString temporaryPrefix = QStringLiteral(".voice-");

// Handed to the folder preparation as its raise policy. It must never return, so the throw after
// the switch covers a kind outside the enumerators.
[[noreturn]] void raiseFolderFault(const files::FolderFault& fault) {
    using Kind = files::FolderFault::Kind;
    switch (fault.kind) {
    case Kind::redirected:
        throw VoiceCaptureError(QStringLiteral("Voice storage cannot use a redirected folder."));
    case Kind::notFolder:
        // ENOTDIR is supplied here instead of the fault's own error number.
        throwFileError(QStringLiteral("Could not create the voice folder"), fault.path, ENOTDIR);
    case Kind::notOwned:
    case Kind::protect:
        throwFileError(QStringLiteral("Could not make the voice folder private"), fault.path, fault.error);
    case Kind::inspect:
        throwFileError(QStringLiteral("Could not inspect the voice folder"), fault.path, fault.error);
    case Kind::create:
        throwFileError(QStringLiteral("Could not create the voice folder"), fault.path, fault.error);
    case Kind::sync:
        throwFileError(QStringLiteral("Could not synchronize the voice folder"), fault.path, fault.error);
    }
    throwFileError(QStringLiteral("Could not create the voice folder"), fault.path, fault.error);
}

// Create, rename and folder-sync failures become fixed sentences without path or errno; the other
// stages keep both.
[[noreturn]] void raiseWriteFault(files::AtomicFile::Stage stage, const QString& path, int error) {
    using Stage = files::AtomicFile::Stage;
    switch (stage) {
    case Stage::create:
        throw VoiceCaptureError(QStringLiteral("Could not create voice data. Check free space and permissions."));
    case Stage::write:
        throwFileError(QStringLiteral("Could not write voice data"), path, error);
    case Stage::sync:
        throwFileError(QStringLiteral("Could not synchronize voice data"), path, error);
    case Stage::close:
        throwFileError(QStringLiteral("Could not close voice data"), path, error);
    case Stage::rename:
        // A rename either replaces the destination entirely or leaves it untouched, which is why
        // the sentence can promise the earlier version.
        throw VoiceCaptureError(QStringLiteral("Could not commit voice data. Its earlier version was kept."));
    case Stage::syncFolder:
        // The rename has already happened by this stage, so the sentence says nothing about an
        // earlier version being kept.
        throw VoiceCaptureError(QStringLiteral("Could not synchronize voice storage."));
    }
    throwFileError(QStringLiteral("Could not write voice data"), path, error);
}

// ".voice-" + an upper-case UUID + ".tmp", the name atomic() gives its file.
bool isTemporaryName(const QString& name) {
    if (!name.startsWith(temporaryPrefix) || !name.endsWith(QStringLiteral(".tmp"))) return false;
    // The 4 is the length of ".tmp". What remains must be 36 characters, a UUID with hyphens but
    // without the braces that fromString also accepts.
    const QString uuid = name.mid(temporaryPrefix.size(), name.size() - temporaryPrefix.size() - 4);
    return uuid.size() == 36 && uuid == uuid.toUpper() && !QUuid::fromString(uuid).isNull();
}

} // namespace

void directory(const QString& folder) {
    // No link anywhere below the root: a link could redirect recorded voice
    // out of the private tree. New folders are synchronised into their
    // parents, or a power cut could lose them with every checkpoint inside.
    files::PrivateFolderPolicy policy;
    // Both settings are needed for the rules above: one for links in parent folders, the other for
    // the durability of new ones.
    policy.walkParents = true;
    policy.syncParents = true;
    policy.raise = raiseFolderFault;
    files::preparePrivateFolder(folder, policy);
}

void atomic(QByteArrayView bytes, const QString& destination) {
    files::AtomicFile file(destination, temporaryPrefix, raiseWriteFault);
    // Fills only the temporary file; readers of the destination see the old content until commit()
    // renames over it.
    file.write(bytes);
    file.commit();
}

void sweepTemporaryFiles(const QString& folder) {
    // Hidden is required because the temporary names begin with a dot and would otherwise not be
    // listed. A folder that doesn't exist yields an empty list, so the sweep does nothing.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isTemporaryName(name)) continue;
        const QByteArray path = nativePath(folder + QLatin1Char('/') + name);
        struct stat info {};
        // Only a regular file goes; a name that happens to match but is a
        // link or a folder is not ours.
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.constData());
    }
}

// Uses lstat, so a symbolic link is judged as the link itself and refused even when its target is
// a regular file.
void regular(const QString& path) {
    struct stat info {};
    if (::lstat(nativePath(path).constData(), &info) != 0)
        throwFileError(QStringLiteral("Could not inspect voice data"), path, errno);
    if (!S_ISREG(info.st_mode))
        throw VoiceCaptureError(QStringLiteral("Voice data is not a regular file. The original was kept."));
}

// Hashes a prefix, so a recording that has grown past its checkpoint still matches: bytes beyond
// the limit are ignored, while a file that ends early is refused. A limit of 0 gives the digest of
// empty input.
QString digest(const QString& path, std::optional<qint64> bytes) {
    regular(path);
    // O_NOFOLLOW makes the open fail if the last path component has become a link since the check.
    Descriptor file(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen()) throwFileError(QStringLiteral("Could not open voice data"), path, errno);
    // The path was checked before the open; check what was opened as well.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throwFileError(QStringLiteral("Could not inspect voice data"), path, errno);
    if (!S_ISREG(info.st_mode))
        throw VoiceCaptureError(QStringLiteral("Voice data is not a regular file. The original was kept."));

    Sha256 hash;
    // Without a limit the count starts at the largest qint64, so in practice the end of the file
    // stops the loop.
    qint64 remaining = bytes.value_or(std::numeric_limits<qint64>::max());
    QByteArray buffer;
    while (remaining >= 1) {
        // For a limit of 2,500,000 bytes, full reads take 1,048,576, then 1,048,576, then 402,848.
        const qint64 want = std::min(remaining, chunkBytes);
        if (buffer.size() < want) buffer.resize(want);
        const qint64 got = voicefiles::readSome(file.get(), buffer.data(), want, path);
        if (got == 0) break;
        // Only the bytes just read are hashed; a short read leaves older data in the rest of the
        // buffer.
        hash.add(QByteArrayView(buffer.constData(), got));
        remaining -= got;
    }
    // With a limit of 1,000 and a 900-byte file, 100 remain and the call throws. A negative limit
    // skips the loop and ends here too.
    if (bytes && remaining != 0) throw VoiceCaptureError(QStringLiteral("The recording is shorter than its saved checkpoint."));
    return hash.peekHex();
}

QString hex(QByteArrayView rawDigest) { return Sha256::hexOf(rawDigest); }

bool isDigestText(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Compares against ASCII ranges because Unicode has digits of other scripts, which must
        // not pass.
        const bool digit = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!digit) return false;
    }
    return true;
}

} // namespace vellora::PrivateVoiceFiles
