#include "VelloraDiagnostics/PrivateDiagnosticsFolder.h"

#include "VelloraDiagnostics/DiagnosticFileError.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QDir>
#include <cerrno>
#include <cstring>

namespace vellora {
namespace {

[[noreturn]] void raiseFolderFault(const files::FolderFault& fault) {
    using Kind = files::FolderFault::Kind;
    switch (fault.kind) {
    case Kind::create:
    case Kind::sync:
        throw FileError(QStringLiteral("Could not create the diagnostics folder: ")
                            + QString::fromLocal8Bit(std::strerror(fault.error)),
                        fault.error);
    case Kind::redirected:
    case Kind::notFolder:
    case Kind::notOwned:
    case Kind::inspect:
    case Kind::protect:
        break;
    }
    throw DiagnosticFileError(DiagnosticFileError::Code::fileWriteNoPermission, fault.error);
}

} // namespace

DiagnosticFileError::DiagnosticFileError(Code code, int systemError)
    : Error(code == Code::fileWriteNoPermission
                ? QStringLiteral("The diagnostics folder or log file is not private to this user.")
                : QStringLiteral("The diagnostics log file could not be opened.")),
      m_code(code), m_systemError(systemError) {}

void preparePrivateDiagnosticsFolder(const QString& path) {
    // Parents are the user's own business (a linked home is fine); the folder
    // itself must be a real one of this user's, and private: a folder that
    // cannot be narrowed to 0700 would leave the log readable by others.
    files::PrivateFolderPolicy policy;
    policy.requireOwner = true;
    policy.raise = raiseFolderFault;
    files::preparePrivateFolder(QDir::cleanPath(path), policy);
}

} // namespace vellora
