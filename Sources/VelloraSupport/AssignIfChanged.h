#pragma once

#include <utility>

namespace vellora {

// Stores `value` in `member` and tells whether it differed: a published
// setter emits its change signal only then.
template <typename T>
bool assignIfChanged(T& member, T value) {
    if (member == value) return false;
    member = std::move(value);
    return true;
}

} // namespace vellora
