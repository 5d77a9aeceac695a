#include "VelloraPlatform/BundleLocation.h"

#include "VelloraPlatform/BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vellora {

BundleLocation BundleLocation::current() { return forExecutableFolder(QCoreApplication::applicationDirPath()); }

BundleLocation BundleLocation::forExecutableFolder(const QString& executableFolder) {
    BundleLocation location;
    const QDir bin(QFileInfo(executableFolder).canonicalFilePath());
    // A regular file, not a link: a link can be planted more easily than a file written.
    struct stat marker {};
    const QString markerPath = bin.filePath(QString::fromLatin1(build::buildTreeMarker));
    location.m_buildTree = ::lstat(QFile::encodeName(markerPath).constData(), &marker) == 0 && S_ISREG(marker.st_mode);
    if (location.m_buildTree) return location;
    if (bin.dirName() != QStringLiteral("bin")) return location;
    QDir prefix = bin;
    if (!prefix.cdUp()) return location;
    const QString helpers = prefix.filePath(QStringLiteral("libexec/vellora"));
    // A build tree has no libexec/vellora beside its programs.
    if (!QFileInfo(helpers).isDir()) return location;
    location.m_installed = true;
    location.m_helperFolder = helpers;
    return location;
}

} // namespace vellora
