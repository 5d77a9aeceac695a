#pragma once

#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraDiagnostics/UnifiedLog.h"

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

namespace vellora::test {

// A journal stand-in that keeps every entry, installed for one test.
class RecordingLogSink final : public UnifiedLogSink {
public:
    struct Entry {
        DiagnosticCategory category;
        DiagnosticLevel level;
        QString text;
    };

    bool isEnabled(DiagnosticLevel) const override { return true; }
    void write(DiagnosticCategory category, DiagnosticLevel level, const QString& text) override {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({category, level, text});
    }
    // Entries of every line logged so far (they arrive through the file log's queue).
    std::vector<Entry> entries() const {
        DiagnosticFileLog::shared().flush();
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Installs a RecordingLogSink for the scope, then turns the journal copy off.
class ScopedRecordingSink {
public:
    ScopedRecordingSink() : m_sink(std::make_shared<RecordingLogSink>()) { DiagnosticLog::setUnifiedLogSink(m_sink); }
    ~ScopedRecordingSink() { DiagnosticLog::setUnifiedLogSink(nullptr); }
    RecordingLogSink& operator*() const { return *m_sink; }
    RecordingLogSink* operator->() const { return m_sink.get(); }

private:
    std::shared_ptr<RecordingLogSink> m_sink;
};

} // namespace vellora::test
