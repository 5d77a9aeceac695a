/*
 * Builds the per-user data paths of an application and creates the private ones on request.
 */
#include "VelloraPlatform/AppPaths.h"

#include "VelloraSupport/PrivateFiles.h"

#include <QDir>
#include <QStandardPaths>

namespace vellora {

QString AppPaths::applicationDataFolder(const QString& bundleIdentifier) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(bundleIdentifier);
}

QString AppPaths::privateFolder(const QString& bundleIdentifier, const QString& name) {
    const QString root = applicationDataFolder(bundleIdentifier);
    // Parent before child: the root is ensured private first, then the named folder is created
    // inside it.
    files::ensurePrivateFolder(root);
    const QString folder = QDir(root).filePath(name);
    files::ensurePrivateFolder(folder);
    return folder;
}

} // namespace vellora
