#pragma once

#include "VelloraSupport/Error.h"

#include <QString>

namespace vellora {

// The error of the voice identity, the identifier guard, the voice
// transport, the source manifest and every record-mode call. `message()`
// (also `description()`) is the finished sentence; `status()` is the HTTP
// status of a failing answer, or for a refusal made on this side the status
// it stands for (401 for a missing or changed account), else 0.
class CloudVoiceError : public Error {
public:
    explicit CloudVoiceError(QString message, int status = 0) : Error(std::move(message)), m_status(status) {}

    const QString& message() const noexcept { return description(); }
    int status() const noexcept { return m_status; }

private:
    int m_status;
};

} // namespace vellora
