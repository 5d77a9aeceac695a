/*
 * Gives cloud record storage its folder and file primitives on top of POSIX calls and the shared
 * private-file helpers. Folder preparation walks the path for links and non-folders, creates a
 * missing folder if asked, and then judges the result by owner and mode. A file read opens a
 * descriptor first and checks that descriptor, so the file that was checked is the file whose
 * bytes come back. Replacement checks the parent folder and an existing target before it hands the
 * bytes to a temporary file and a rename. The one piece of shared state is the data home, resolved
 * once and used as the top of the link walk.
 */
#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"

#include "VelloraCloudRecordIntegration/CloudRecordStorageError.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora::CloudRecordFiles {

using cloudrecord::couldNotOpen;
using cloudrecord::refuse;
using files::Descriptor;
using files::nativePath;

namespace {

constexpr const char* redirected = "Cloud recordings cannot use a redirected folder. Original files were kept.";
constexpr const char* notPrivate = "Cloud recording storage must be a private folder owned by this user account.";
constexpr const char* tooLarge = "Recording metadata exceeds its size limit. Original files were kept.";

// The walk found nothing at the folder itself: made next, or refused.
struct FolderMissing {};

// The mask 077 covers the group and other bits: 0700 and 0600 pass, while 0750 fails because 0750
// & 077 leaves 050. The effective user counts, not the real one.
bool isPrivate(const struct stat& info) { return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0; }

// Syncing a file does not make its name durable; that needs an fsync of the folder that holds the
// entry. O_DIRECTORY and O_NOFOLLOW make the open fail if the path has meanwhile become a file or
// a link.
void syncFolderOrRefuse(const QString& folder) {
    Descriptor fd(::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen() || ::fsync(fd.get()) != 0) refuse(couldNotOpen);
}

// O_NONBLOCK keeps the open from hanging on a FIFO that has no writer. Such a file does open, so
// callers must pass the descriptor to check(), which refuses it as not regular.
Descriptor openForReading(const QString& path) {
    Descriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen()) refuse(couldNotOpen);
    return fd;
}

} // namespace

const QString& dataHome() {
    static const QString home = [] {
        const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (location.isEmpty()) return QString();
        // The canonical path is empty when the location does not exist yet; the plain location
        // then stands in for the rest of the process, even if the folder is made later.
        const QString canonical = QFileInfo(location).canonicalFilePath();
        return QDir::cleanPath(canonical.isEmpty() ? location : canonical);
    }();
    return home;
}

QStringList entries(const QString& folder) {
    DIR* stream = ::opendir(nativePath(folder).constData());
    if (!stream) files::throwFileError(QStringLiteral("Could not list the cloud recordings"), folder, errno);
    QStringList names;
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end,
        // so errno has to be cleared before each call to tell the two apart.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) break;
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) names.append(name);
    }
    // Saved before closedir, which may overwrite errno.
    const int error = errno;
    ::closedir(stream);
    if (error != 0) files::throwFileError(QStringLiteral("Could not list the cloud recordings"), folder, error);
    return names;
}

void directory(const QString& folder, bool create) {
    // "." and ".." are folded textually; links are checked, never resolved.
    const QString standardised = QDir::cleanPath(folder);
    // This first pass only looks: it creates nothing, and turns each fault into one of this
    // storage's sentences or into FolderMissing. The switch has no breaks and relies on refuse()
    // not returning.
    files::PrivateFolderPolicy walk;
    walk.walkParents = true;
    walk.linkWalkTop = dataHome();
    walk.create = false;
    walk.raise = [](const files::FolderFault& fault) {
        using Kind = files::FolderFault::Kind;
        switch (fault.kind) {
        case Kind::redirected:
        case Kind::notFolder:
            refuse(redirected);
        case Kind::inspect:
            // ENOENT leaves the walk through its own exception type, so that the code below can
            // tell a missing folder from a refusal and let the latter pass.
            if (fault.error == ENOENT) throw FolderMissing{};
            refuse(couldNotOpen);
        case Kind::notOwned:
        case Kind::create:
        case Kind::sync:
        case Kind::protect:
            refuse(couldNotOpen);
        }
        refuse(couldNotOpen);
    };
    bool missing = false;
    try {
        files::preparePrivateFolder(standardised, walk);
    } catch (const FolderMissing&) {
        missing = true;
    }
    if (missing && create) {
        // Only missing folders are made here, so nothing existing is
        // re-moded; mkdir's own failure reaches the caller as the system's.
        files::PrivateFolderPolicy make;
        make.create = true;
        files::preparePrivateFolder(standardised, make);
    }

    struct stat info {};
    // Runs for new and existing folders alike. A folder that is missing with `create` off also
    // ends here, because lstat fails, and gets the private-folder sentence.
    if (::lstat(nativePath(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || !isPrivate(info)) refuse(notPrivate);
    if (!create) return;
    syncFolderOrRefuse(standardised);
    // The new folder's own entry lives in its parent, so both are synced. This happens on each
    // call with `create`, also when the folder was already there.
    const QString parent = QFileInfo(standardised).path();
    syncFolderOrRefuse(parent.isEmpty() ? QStringLiteral(".") : parent);
}

void check(int descriptor) {
    struct stat info {};
    // A link count other than 1 means that the same content can be reached and changed under
    // another name, perhaps outside the private folder.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 || !isPrivate(info)) refuse(couldNotOpen);
}

void validateFile(const QString& path) {
    const Descriptor fd = openForReading(path);
    check(fd.get());
}

void atomic(QByteArrayView bytes, const QString& target) {
    directory(QFileInfo(target).path(), false);
    struct stat info {};
    // lstat looks at the target itself, so a symbolic link fails the regular-file test instead of
    // being followed. ENOENT is the only acceptable failure: it means a first write.
    if (::lstat(nativePath(target).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || !isPrivate(info)) refuse(couldNotOpen);
    } else if (errno != ENOENT) {
        refuse(couldNotOpen);
    }
    // Creation, rename and the folder's sync are this storage's refusals; a
    // failed write, sync or close is the system's error, passed on.
    files::AtomicFile file(target, QStringLiteral(".cloud-record-"), [](files::AtomicFile::Stage stage, const QString&, int) {
        using Stage = files::AtomicFile::Stage;
        switch (stage) {
        case Stage::create:
        case Stage::rename:
        case Stage::syncFolder:
            refuse(couldNotOpen);
        case Stage::write:
        case Stage::sync:
        case Stage::close:
            // Returning, instead of throwing, leaves the report to AtomicFile, which raises the
            // system's error.
            return;
        }
    });
    file.write(bytes);
    file.commit();
}

QByteArray read(const QString& path, qint64 maximumBytes) {
    const Descriptor fd = openForReading(path);
    check(fd.get());
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || info.st_size < 0 || info.st_size > maximumBytes) refuse(tooLarge);
    // One byte past the size, so that a file that grew since fstat shows.
    QByteArray bytes(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total < bytes.size()) {
        const qint64 got = files::readSome(fd.get(), bytes.data() + total, bytes.size() - total, path,
                                           QStringLiteral("Could not read the saved cloud recording"));
        // A short read just continues the loop; zero is the end of the file.
        if (got == 0) break;
        total += got;
    }
    // For a size of 10 the buffer holds 11 bytes: a file that grew gives 11 and one cut to 8 gives
    // 8, and both are refused. An empty file reads 0 of 0 and returns empty bytes.
    if (total != info.st_size || total > maximumBytes) refuse(couldNotOpen);
    bytes.truncate(total);
    return bytes;
}

} // namespace vellora::CloudRecordFiles
