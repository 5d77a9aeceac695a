/*
 * Formats byte counts for display, with decimal units for file sizes and binary units for memory.
 */
#include "VelloraProduct/Models/Recording/VLBytes.h"

#include <algorithm>
#include <cmath>

namespace vellora {

QString VLBytes::size(std::int64_t bytes) {
    if (bytes >= 1'000'000'000) {
        const double gigabytes = static_cast<double>(bytes) / 1'000'000'000.0;
        // Keeps about three significant digits: 1.50 GB, 12.3 GB, 120 GB.
        const int decimals = gigabytes >= 100 ? 0 : gigabytes >= 10 ? 1 : 2;
        return QString::number(gigabytes, 'f', decimals) + QStringLiteral(" GB");
    }
    // Anything below one megabyte, zero included, reads as "1 MB".
    const double megabytes = std::max(static_cast<double>(bytes) / 1'000'000.0, 1.0);
    return QString::asprintf("%.0f MB", megabytes);
}

QString VLBytes::memory(std::uint64_t bytes) {
    // Divides by 2^30, so 17,179,869,184 bytes read as "16 GB".
    const double gibibytes = static_cast<double>(bytes) / 1'073'741'824.0;
    return QString::asprintf("%.0f GB", std::round(gibibytes));
}

} // namespace vellora
