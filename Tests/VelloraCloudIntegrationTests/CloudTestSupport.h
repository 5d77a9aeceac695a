/*
 * Supplies the cloud tests with a session store that needs no disk or keychain and can start
 * signed in or signed out.
 */
#pragma once

#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"

#include "FakeService.h"
#include "FakeServiceConfiguration.h"
#include "RecordingLogSink.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vellora::test {

// A session store held in memory that counts how often its credential is read.
class MemoryStorage final : public SessionStorage {
public:
    explicit MemoryStorage(std::optional<QString> token = std::nullopt) : m_token(std::move(token)) {}
    std::optional<QString> credential() const override {
        ++m_reads;
        std::lock_guard lock(m_mutex);
        return m_token;
    }
    // Finds no session even after save(), because only the token is kept and not the whole
    // AccountSession.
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
    // Atomic because credential() counts before it takes the lock and reads() takes no lock;
    // mutable because credential() is const.
    mutable std::atomic<int> m_reads{0};
    std::optional<QString> m_token;
};

} // namespace vellora::test
