#pragma once

#include "VelloraSupport/Error.h"

namespace vellora {

// The error of e-mail code sign-in: what happened, with the sentence to show.
class EmailCodeError : public Error {
public:
    enum class Kind { invalidEmail, mismatch, tooSoon, unavailable, network };

    EmailCodeError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}

    Kind kind() const noexcept { return m_kind; }
    const QString& message() const noexcept { return description(); }

    bool operator==(const EmailCodeError& other) const { return m_kind == other.m_kind && message() == other.message(); }

private:
    Kind m_kind;
};

} // namespace vellora
