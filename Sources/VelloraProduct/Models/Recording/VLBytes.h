#pragma once

#include <QString>
#include <cstdint>

namespace vellora {

// Sizes as the settings views and the speech-model sentences write them:
// decimal units, "1.23 GB" from 1,000,000,000 bytes (no decimals from 100 GB,
// one from 10 GB), else whole megabytes and never below "1 MB".
struct VLBytes {
    static QString size(std::int64_t bytes);
    // Memory in binary gigabytes, whole and rounded half away from zero.
    static QString memory(std::uint64_t bytes);
};

} // namespace vellora
