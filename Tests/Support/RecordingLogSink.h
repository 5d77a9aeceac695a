#pragma once

// Header-only: a test that includes it links Vellora::Diagnostics itself.
#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraDiagnostics/UnifiedLog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vellora::test {

// A journal stand-in that keeps every entry. Lines reach it from the file
// log's queue, so every reader waits for that queue first.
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

    // Every entry logged so far.
    std::vector<Entry> entries() const {
        return select([](const Entry&) { return true; });
    }
    // The entries of one category.
    std::vector<Entry> lines(DiagnosticCategory category) const {
        return select([&](const Entry& entry) { return entry.category == category; });
    }
    // The texts of one category, or of one category at one level.
    QStringList texts(DiagnosticCategory category) const { return textsOf(lines(category)); }
    QStringList texts(DiagnosticCategory category, DiagnosticLevel level) const {
        return textsOf(select([&](const Entry& entry) { return entry.category == category && entry.level == level; }));
    }
    // True when a line of `category` starts with `prefix`.
    bool contains(DiagnosticCategory category, const QString& prefix) const {
        for (const QString& text : texts(category))
            if (text.startsWith(prefix)) return true;
        return false;
    }

private:
    std::vector<Entry> select(const std::function<bool(const Entry&)>& wanted) const {
        DiagnosticFileLog::shared().flush();
        std::lock_guard lock(m_mutex);
        std::vector<Entry> out;
        for (const Entry& entry : m_entries)
            if (wanted(entry)) out.push_back(entry);
        return out;
    }
    static QStringList textsOf(const std::vector<Entry>& entries) {
        QStringList out;
        for (const Entry& entry : entries) out.append(entry.text);
        return out;
    }

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Installs a RecordingLogSink in place of the journal for the scope, then
// turns the journal copy off.
class ScopedRecordingSink {
public:
    ScopedRecordingSink() : sink(std::make_shared<RecordingLogSink>()) { DiagnosticLog::setUnifiedLogSink(sink); }
    ~ScopedRecordingSink() {
        DiagnosticFileLog::shared().flush();
        DiagnosticLog::setUnifiedLogSink(nullptr);
    }
    ScopedRecordingSink(const ScopedRecordingSink&) = delete;
    ScopedRecordingSink& operator=(const ScopedRecordingSink&) = delete;

    const std::shared_ptr<RecordingLogSink> sink;
};

} // namespace vellora::test
