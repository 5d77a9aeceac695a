#include "VelloraPlatform/BundleLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vellora {

BundleLocation BundleLocation::current() { return forExecutableFolder(QCoreApplication::applicationDirPath()); }

BundleLocation BundleLocation::forExecutableFolder(const QString& executableFolder) {
    BundleLocation location;
    const QDir bin(QFileInfo(executableFolder).canonicalFilePath());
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
