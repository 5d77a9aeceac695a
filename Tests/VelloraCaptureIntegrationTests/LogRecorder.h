/*
 * Captures diagnostic lines in memory so that a test can assert on them. Constructing the recorder
 * installs its sink in DiagnosticLog; a query flushes the log queue, then copies matching entries
 * out under the sink's lock, so the returned list stays valid while logging goes on. Destruction
 * sets the sink to null rather than putting back an earlier one, so the lifetimes of two recorders
 * must not overlap.
 */
#pragma once

#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraDiagnostics/UnifiedLog.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace vellora::test {

// Records the log lines of the process while it lives (in place of the journal).
class LogRecorder {
public:
    LogRecorder() : m_sink(std::make_shared<Sink>()) { DiagnosticLog::setUnifiedLogSink(m_sink); }
    ~LogRecorder() {
        // Flushing before the sink is detached lets lines that are still queued land here rather
        // than after the switch.
        DiagnosticFileLog::shared().flush();
        DiagnosticLog::setUnifiedLogSink(nullptr);
    }

    // Lines reach the sink from the log's own queue: wait for it first.
    QStringList lines(DiagnosticCategory category) const {
        DiagnosticFileLog::shared().flush();
        std::lock_guard guard(m_sink->lock);
        QStringList out;
        for (const auto& entry : m_sink->entries)
            if (entry.category == category) out.append(entry.text);
        return out;
    }
    // The level has to match exactly; it is not a minimum severity.
    QStringList lines(DiagnosticCategory category, DiagnosticLevel level) const {
        DiagnosticFileLog::shared().flush();
        std::lock_guard guard(m_sink->lock);
        QStringList out;
        for (const auto& entry : m_sink->entries)
            if (entry.category == category && entry.level == level) out.append(entry.text);
        return out;
    }
    bool contains(DiagnosticCategory category, const QString& prefix) const {
        for (const QString& line : lines(category))
            if (line.startsWith(prefix)) return true;
        return false;
    }

private:
    struct Entry {
        DiagnosticCategory category;
        DiagnosticLevel level;
        QString text;
    };
    struct Sink final : UnifiedLogSink {
        // Accepting every level keeps low-severity lines from being filtered out before they reach
        // write().
        bool isEnabled(DiagnosticLevel) const override { return true; }
        void write(DiagnosticCategory category, DiagnosticLevel level, const QString& text) override {
            std::lock_guard guard(lock);
            entries.push_back({category, level, text});
        }
        mutable std::mutex lock;
        std::vector<Entry> entries;
    };
    std::shared_ptr<Sink> m_sink;
};

} // namespace vellora::test
