#pragma once

#include <QLoggingCategory>

// The logging category of the support helpers. Support sits below the
// diagnostics log, so it logs through Qt (qCWarning(vellora::supportLog)…);
// the application's message handler hands such lines to the diagnostics log.
namespace vellora {
Q_DECLARE_LOGGING_CATEGORY(supportLog)
} // namespace vellora
