#pragma once

#include <QLoggingCategory>

// The logging category of the platform layer, which sits below the
// diagnostics log: it logs through Qt (qCWarning(vellora::platformLog)…) and
// the application's message handler hands such lines to the diagnostics log.
namespace vellora {
Q_DECLARE_LOGGING_CATEGORY(platformLog)
} // namespace vellora
