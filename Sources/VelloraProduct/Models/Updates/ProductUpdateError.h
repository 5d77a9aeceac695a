#pragma once

#include "VelloraSupport/Error.h"

namespace vellora {

// The two update errors a user may read: work is running, or this build has
// no updates.
class ProductUpdateError : public Error {
public:
    enum class Kind { busy, unavailable };

    explicit ProductUpdateError(Kind kind) : Error(descriptionOf(kind)), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }
    bool operator==(const ProductUpdateError& other) const noexcept { return m_kind == other.m_kind; }

    static QString descriptionOf(Kind kind) {
        switch (kind) {
        case Kind::busy:
            return QStringLiteral(
                "Finish the current recording or conversation and wait for saving to complete before updating.");
        case Kind::unavailable:
            return QStringLiteral("Updates are unavailable in this build.");
        }
        return {};
    }

private:
    Kind m_kind;
};

} // namespace vellora
