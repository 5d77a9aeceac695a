/*
 * Decides whether an installed tree may be replaced, creates the folder its successor is built in,
 * and swaps the two. requireSelfContained compares the marker parsed by InstallMarker::read with
 * what is on disk; swapIntoPlace does not repeat that check, so callers run it first.
 * makeStagingFolder and clearLeftovers share the name from stagingPrefixOf, which is how the
 * remains of an interrupted run are found again. Failures surface as UpdaterError, except while
 * removing old trees, where they are ignored.
 */
#include "VelloraPlatform/Update/InstalledPrefix.h"

#include "VelloraPlatform/Update/UpdateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora::update {

namespace {

const QString stagingInfix = QStringLiteral(".update-");

[[noreturn]] void fail(int code, const QString& sentence) { throw UpdaterError(static_cast<UpdaterError::Code>(code), sentence); }

[[noreturn]] void notSelfContained() {
    fail(UpdaterError::notSelfContained, QStringLiteral("This installation cannot be updated in place."));
}

// cleanPath drops a trailing slash, which would otherwise leave fileName() empty: "/opt/vellora/"
// gives "/opt/.vellora.update-".
QString stagingPrefixOf(const QString& prefix) {
    const QFileInfo info(QDir::cleanPath(prefix));
    return info.path() + QLatin1String("/.") + info.fileName() + stagingInfix;
}

// A rename changes the folder's entries, so the folder itself has to be flushed for the new names
// to survive a power loss.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(UpdaterError::installationFailed, QStringLiteral("The update could not be installed."));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) fail(UpdaterError::installationFailed, QStringLiteral("The update could not be installed."));
}

} // namespace

// The caller picks the error code because the same parser serves an installed prefix
// (notSelfContained) and a freshly extracted tree (extractionFailed).
InstallMarker InstallMarker::read(const QString& prefix, int failure) {
    const QString sentence = QStringLiteral("The update’s contents could not be verified.");
    QFile file(prefix + QLatin1Char('/') + relativePath);
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly)) fail(failure, sentence);
    // At most 4 MiB are read; a record cut off there no longer parses and is refused.
    const auto document = QJsonDocument::fromJson(file.read(1 << 22));
    if (!document.isObject()) fail(failure, sentence);
    const auto object = document.object();
    InstallMarker marker;
    const auto textOf = [&](const char* key) {
        const auto value = object.value(QLatin1String(key));
        if (!value.isString()) fail(failure, sentence);
        return value.toString();
    };
    marker.bundleID = textOf("bundle_id");
    marker.version = textOf("version");
    marker.architecture = textOf("architecture");
    const auto build = object.value(QLatin1String("build"));
    // toInteger() yields 0 for 35.5, so the comparison with the double rejects fractions.
    if (!build.isDouble() || build.toDouble() != double(build.toInteger())) fail(failure, sentence);
    marker.build = build.toInteger();
    const auto files = object.value(QLatin1String("files"));
    if (!files.isArray()) fail(failure, sentence);
    for (const auto& value : files.toArray()) {
        if (!value.isString()) fail(failure, sentence);
        marker.files.append(value.toString());
    }
    return marker;
}

void requireSelfContained(const QString& prefix) {
    const QString root = QDir::cleanPath(prefix);
    const auto marker = InstallMarker::read(root, UpdaterError::notSelfContained);
    QSet<QString> expected(marker.files.begin(), marker.files.end());
    expected.insert(InstallMarker::relativePath);
    if (!expected.contains(InstallMarker::program)) notSelfContained();

    const auto qualifies = [](const QString& path, bool folder) {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return false;
        // lstat() reports a link itself, not its target. Mode 0775 fails here: 0775 & 0022 leaves
        // 0020, the group's write bit.
        if (S_ISLNK(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
        return folder ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
    };
    if (!qualifies(root, true)) notSelfContained();
    std::error_code error;
    QSet<QString> found;
    // Folder links are not followed by default. A failed step ends the loop with `error` set, so
    // it is tested again afterwards.
    for (auto it = std::filesystem::recursive_directory_iterator(QFile::encodeName(root).toStdString(), error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(it->path().string()));
        const bool folder = it->symlink_status().type() == std::filesystem::file_type::directory;
        if (!qualifies(path, folder)) notSelfContained();
        if (!folder) found.insert(QDir(root).relativeFilePath(path));
    }
    // Equality works both ways: an unlisted file disqualifies the prefix just as a missing one
    // does. Folders are not collected, so an empty one makes no difference.
    if (error || found != expected) notSelfContained();
    if (::access(QFile::encodeName(QFileInfo(root).path()).constData(), W_OK | X_OK) != 0) notSelfContained();
}

QString makeStagingFolder(const QString& prefix) {
    // mkdtemp() fills in the six X in place and creates the folder with mode 0700.
    QByteArray pattern = QFile::encodeName(stagingPrefixOf(prefix)) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) fail(UpdaterError::downloadFailed, QStringLiteral("The update could not be downloaded."));
    return QFile::decodeName(pattern);
}

void clearLeftovers(const QString& prefix) {
    const QFileInfo staging(stagingPrefixOf(prefix));
    const QDir parent(staging.path());
    // Hidden is needed because staging names begin with a dot.
    for (const auto& name : parent.entryList({staging.fileName() + QLatin1Char('*')},
                                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        std::error_code ignored;
        // remove_all removes a link itself, never what it points to.
        std::filesystem::remove_all(QFile::encodeName(parent.filePath(name)).toStdString(), ignored);
    }
}

void swapIntoPlace(const QString& prefix, const QString& stagedTree) {
    const QString root = QDir::cleanPath(prefix);
    // Both names must exist and lie on one filesystem, which is why staging sits beside the
    // prefix. The exchange is atomic: the prefix name refers to a whole tree throughout, and
    // stagedTree afterwards names the old one.
    if (::renameat2(AT_FDCWD, QFile::encodeName(stagedTree).constData(), AT_FDCWD, QFile::encodeName(root).constData(),
                    RENAME_EXCHANGE)
        != 0)
        fail(UpdaterError::installationFailed, QStringLiteral("The update could not be installed."));
    // Flushed before the old tree is deleted, so a crash in between does not lose both the
    // exchange and the files it replaced.
    syncFolder(QFileInfo(root).path());
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(stagedTree).toStdString(), ignored);
}

} // namespace vellora::update
