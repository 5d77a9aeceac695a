#include "VelloraDiagnostics/PrivateDiagnosticsFolder.h"

#include "VelloraDiagnostics/DiagnosticFileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

void createWithParents(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) return;
    if (errno != ENOENT) {
        throw FileError(QStringLiteral("Could not create the diagnostics folder: ") + QString::fromLocal8Bit(std::strerror(errno)), errno);
    }
    const QString parent = QFileInfo(path).path();
    if (parent == path) throw FileError(QStringLiteral("Could not create the diagnostics folder."), ENOENT);
    createWithParents(parent);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throw FileError(QStringLiteral("Could not create the diagnostics folder: ") + QString::fromLocal8Bit(std::strerror(errno)), errno);
    }
}

} // namespace

DiagnosticFileError::DiagnosticFileError(Code code, int systemError)
    : Error(code == Code::fileWriteNoPermission
                ? QStringLiteral("The diagnostics folder or log file is not private to this user.")
                : QStringLiteral("The diagnostics log file could not be opened.")),
      m_code(code), m_systemError(systemError) {}

void preparePrivateDiagnosticsFolder(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    createWithParents(clean);
    const QByteArray native = QFile::encodeName(clean);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) throw DiagnosticFileError(DiagnosticFileError::Code::fileWriteNoPermission, errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw DiagnosticFileError(DiagnosticFileError::Code::fileWriteNoPermission);
    (void)::chmod(native.constData(), 0700);
}

} // namespace vellora
