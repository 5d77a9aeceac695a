#pragma once

#include "VelloraDiagnostics/DiagnosticMessage.h"
#include "VelloraSupport/Error.h"

namespace vellora {

// A diagnostics folder or log file that cannot be used. Logged as
// vellora::DiagnosticFileError(vellora.diagnostics.file:<code>).
class DiagnosticFileError : public Error, public DiagnosticErrorIdentity {
public:
    enum class Code {
        // The file could not be opened (missing folder, a symbolic link, …).
        fileWriteUnknown = 1,
        // The folder or file is not a private one of this user.
        fileWriteNoPermission = 2,
    };

    DiagnosticFileError(Code code, int systemError = 0);

    Code code() const noexcept { return m_code; }
    int systemError() const noexcept { return m_systemError; }

    QString errorDomain() const override { return QStringLiteral("vellora.diagnostics.file"); }
    long long errorCode() const override { return static_cast<long long>(m_code); }

private:
    Code m_code;
    int m_systemError;
};

} // namespace vellora
