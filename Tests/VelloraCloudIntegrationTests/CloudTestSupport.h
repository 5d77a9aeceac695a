#pragma once

#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraDiagnostics/UnifiedLog.h"

#include "FakeService.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vellora::test {

// A development configuration whose base is "/api/v1/" on the fake service.
inline ServiceConfiguration fakeServiceConfiguration(const FakeService& service) {
    QUrl base = service.baseUrl();
    base.setPath(QStringLiteral("/api/v1/"));
    return ServiceConfiguration(base, ServiceConfiguration::developmentBundleID, true);
}

// A session store held in memory that counts how often its credential is read.
class MemoryStorage final : public SessionStorage {
public:
    explicit MemoryStorage(std::optional<QString> token = std::nullopt) : m_token(std::move(token)) {}
    std::optional<QString> credential() const override {
        ++m_reads;
        std::lock_guard lock(m_mutex);
        return m_token;
    }
    std::optional<AccountSession> restore() override { return std::nullopt; }
    void save(const AccountSession& session) override {
        std::lock_guard lock(m_mutex);
        m_token = session.token;
    }
    void clear() override {
        std::lock_guard lock(m_mutex);
        m_token.reset();
    }
    int reads() const { return m_reads; }

private:
    mutable std::mutex m_mutex;
    mutable std::atomic<int> m_reads{0};
    std::optional<QString> m_token;
};

// Keeps the journal copy of every log line for one test.
class RecordingSink final : public UnifiedLogSink {
public:
    struct Line {
        DiagnosticCategory category;
        DiagnosticLevel level;
        QString text;
    };
    bool isEnabled(DiagnosticLevel) const override { return true; }
    void write(DiagnosticCategory category, DiagnosticLevel level, const QString& text) override {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({category, level, text});
    }
    std::vector<Line> lines(DiagnosticCategory category) const {
        std::lock_guard lock(m_mutex);
        std::vector<Line> out;
        for (const Line& line : m_lines)
            if (line.category == category) out.push_back(line);
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

class ScopedRecordingSink {
public:
    ScopedRecordingSink() : sink(std::make_shared<RecordingSink>()) { DiagnosticLog::setUnifiedLogSink(sink); }
    ~ScopedRecordingSink() { DiagnosticLog::setUnifiedLogSink(nullptr); }
    std::shared_ptr<RecordingSink> sink;
};

} // namespace vellora::test
