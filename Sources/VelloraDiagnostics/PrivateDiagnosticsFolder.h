#pragma once

#include <QString>

namespace vellora {

// Makes `path` usable as a private diagnostics folder: creates it and missing
// parents (0700), then insists on a real folder (not a symbolic link) owned
// by the effective user, and sets it to 0700. Throws vellora::FileError when
// creating fails and DiagnosticFileError(fileWriteNoPermission) when the
// folder is not private or cannot be made so.
void preparePrivateDiagnosticsFolder(const QString& path);

} // namespace vellora
