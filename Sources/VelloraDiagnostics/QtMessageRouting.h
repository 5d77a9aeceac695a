#pragma once

#include "VelloraDiagnostics/DiagnosticCategory.h"

#include <QtGlobal>

namespace vellora {

// Routes Qt's messages (qWarning, qCWarning(vellora::supportLog) and the
// like) into the diagnostics log, category `app`, as "<Qt category>: <text>"
// with the text cleaned and cut as a public value. The modules below the
// diagnostics log (Support, Platform) log this way, and so does Qt itself.
// The application installs it once at start; returns the handler it replaced.
QtMessageHandler installQtMessageRouting();

// The level a Qt message is logged at: debug, info, notice (warning), error
// (critical) and fault (fatal).
DiagnosticLevel diagnosticLevelOf(QtMsgType type) noexcept;

} // namespace vellora
