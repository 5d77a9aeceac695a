#pragma once

#include "VelloraCloudIntegration/SessionStorage.h"

#include <optional>

namespace bench {

// No saved account: the benchmarks' libraries run on this computer.
class NoSession final : public vellora::SessionStorage {
public:
    std::optional<QString> credential() const override { return std::nullopt; }
    std::optional<vellora::AccountSession> restore() override { return std::nullopt; }
    void save(const vellora::AccountSession&) override {}
    void clear() override {}
};

} // namespace bench
