/*
 * Error type for a failed archive that joins a fixed sentence with optional detail and serves the
 * libzip code as its logged identity.
 */
#pragma once

#include "VelloraDiagnostics/DiagnosticMessage.h"
#include "VelloraSupport/Error.h"

namespace vellora {

// The ZIP library could not build the archive; carries libzip's error code.
class DiagnosticExportError : public Error, public DiagnosticErrorIdentity {
public:
    // Without detail the message is the first sentence alone; otherwise a space and the detail
    // follow it.
    explicit DiagnosticExportError(int zipError, const QString& detail = {})
        : Error(QStringLiteral("The diagnostics archive could not be written.")
                + (detail.isEmpty() ? QString() : QStringLiteral(" ") + detail)),
          m_zipError(zipError) {}

    int zipError() const noexcept { return m_zipError; }
    QString errorDomain() const override { return QStringLiteral("libzip"); }
    long long errorCode() const override { return m_zipError; }

private:
    int m_zipError;
};

} // namespace vellora
