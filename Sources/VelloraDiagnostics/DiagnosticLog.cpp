/*
 * Carries a rendered line from the caller's thread to the file log's queue. The journal sink sits
 * in one process-wide atomic slot; each write takes its own reference from there and passes it
 * along with the text, so a single append serves both outputs.
 */
#include "VelloraDiagnostics/DiagnosticLog.h"

#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/UnifiedLog.h"
#include "VelloraPlatform/BuildInfo.h"
#include "VelloraSupport/Utf8.h"

#include <atomic>

namespace vellora {
namespace {

// Built on first use. The atomic slot lets one thread replace the sink while another writes: that
// writer's reference keeps the old sink alive until its line is handled.
std::atomic<std::shared_ptr<UnifiedLogSink>>& sinkSlot() {
    static std::atomic<std::shared_ptr<UnifiedLogSink>> slot{std::make_shared<JournalLogSink>(DiagnosticLog::subsystem())};
    return slot;
}

} // namespace

const QString& DiagnosticLog::subsystem() {
    static const QString value = [] {
        const QString identifier = QString::fromUtf8(build::bundleIdentifier);
        return identifier.isEmpty() ? QStringLiteral("com.dunmere.vellora") : identifier;
    }();
    return value;
}

std::uint64_t DiagnosticLog::milliseconds(std::chrono::steady_clock::time_point since) noexcept {
    using std::chrono::nanoseconds;
    // Subtract in nanoseconds and divide last, so only the difference is rounded down: 1,999,999
    // ns gives 1.
    const auto now =
        std::uint64_t(std::chrono::duration_cast<nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    const auto then = std::uint64_t(std::chrono::duration_cast<nanoseconds>(since.time_since_epoch()).count());
    return (now - then) / 1'000'000u;
}

void DiagnosticLog::setUnifiedLogSink(std::shared_ptr<UnifiedLogSink> sink) { sinkSlot().store(std::move(sink)); }

void DiagnosticLog::write(DiagnosticLevel level, QString text) const {
    // A text of at most 1,000 UTF-16 units has at most 1,000 clusters: only
    // longer ones pay for the boundary search.
    if (text.size() > maximumLineCharacters) text = utf8::prefixGraphemes(text, maximumLineCharacters);
    std::shared_ptr<UnifiedLogSink> sink = sinkSlot().load();
    // Clears the local reference only; the slot keeps its sink, and the line still goes to the
    // file log.
    if (sink && !sink->isEnabled(level)) sink.reset();
    DiagnosticFileLog::shared().append(level, m_category, std::move(text), std::move(sink));
}

} // namespace vellora
