#pragma once

#include "VelloraSupport/Error.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace vellora {

// The user-facing error of the account, sign-in and billing calls, also
// thrown by the service configuration, the session vault and other local
// components for failures of their own. `message()` (which is also
// `description()`) is the finished sentence; `status()` is the HTTP status the
// failure stands for, 0 when there is none. `code`, `serviceMessage` and
// `reason` come only from the service's refusal body.
class CloudError : public Error {
public:
    explicit CloudError(QString message, qint64 status = 0, std::optional<QString> code = std::nullopt,
                        std::optional<QString> serviceMessage = std::nullopt, std::optional<QString> reason = std::nullopt);
    ~CloudError() override;

    const QString& message() const noexcept { return description(); }
    qint64 status() const noexcept { return m_status; }
    const std::optional<QString>& code() const noexcept { return m_code; }
    const std::optional<QString>& serviceMessage() const noexcept { return m_serviceMessage; }
    const std::optional<QString>& reason() const noexcept { return m_reason; }

private:
    qint64 m_status;
    std::optional<QString> m_code;
    std::optional<QString> m_serviceMessage;
    std::optional<QString> m_reason;
};

} // namespace vellora
