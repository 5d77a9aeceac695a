#include "VelloraDiagnostics/QtMessageRouting.h"

#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QLatin1String>
#include <QString>

namespace vellora {
namespace {

void routeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // A message raised while one is routed (by the log itself) is dropped
    // rather than routed into itself.
    thread_local bool routing = false;
    if (routing) return;
    routing = true;
    const QLatin1String category(context.category ? context.category : "default");
    DiagnosticLog(DiagnosticCategory::app)
        .log(diagnosticLevelOf(type), DiagnosticMessage::make(Public(category), ": ", Public(text)));
    // Qt aborts once this returns: the line must reach the disk first.
    if (type == QtFatalMsg) DiagnosticFileLog::shared().flush();
    routing = false;
}

} // namespace

QtMessageHandler installQtMessageRouting() { return qInstallMessageHandler(routeQtMessage); }

DiagnosticLevel diagnosticLevelOf(QtMsgType type) noexcept {
    switch (type) {
    case QtDebugMsg:
        return DiagnosticLevel::debug;
    case QtInfoMsg:
        return DiagnosticLevel::info;
    case QtWarningMsg:
        return DiagnosticLevel::notice;
    case QtCriticalMsg:
        return DiagnosticLevel::error;
    case QtFatalMsg:
        return DiagnosticLevel::fault;
    }
    return DiagnosticLevel::notice;
}

} // namespace vellora
