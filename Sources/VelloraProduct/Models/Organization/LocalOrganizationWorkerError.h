/*
 * Pairs two fixed refusal kinds with their sentences, so callers can branch on kind() and show the
 * inherited description.
 */
#pragma once

#include "VelloraSupport/Error.h"

namespace vellora {

// The local organizer worker's own refusals; description() is the user
// sentence.
class LocalOrganizationWorkerError : public Error {
public:
    enum class Kind { busy, contextChanged };

    static LocalOrganizationWorkerError busy() { return {Kind::busy, QStringLiteral("The local organizer is already working.")}; }
    static LocalOrganizationWorkerError contextChanged() {
        return {Kind::contextChanged,
                QStringLiteral("A note changed after this job was queued. Refresh its context before organizing again.")};
    }

    Kind kind() const noexcept { return m_kind; }
    // Comparing the kind alone is enough: the private constructor leaves the two factories as the
    // way to pair a kind with a sentence, so equal kinds carry equal text.
    friend bool operator==(const LocalOrganizationWorkerError& a, const LocalOrganizationWorkerError& b) {
        return a.m_kind == b.m_kind;
    }

private:
    LocalOrganizationWorkerError(Kind kind, QString description) : Error(std::move(description)), m_kind(kind) {}

    Kind m_kind;
};

} // namespace vellora
