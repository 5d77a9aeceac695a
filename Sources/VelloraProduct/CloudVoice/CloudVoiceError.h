#pragma once

#include "VelloraSupport/Error.h"

#include <QString>
#include <QtGlobal>

namespace vellora {

// The error of the cloud voice calls: a user sentence and the HTTP status it
// stands for (0 when there is none).
class CloudVoiceError : public Error {
public:
    explicit CloudVoiceError(QString message, qint64 status = 0) : Error(std::move(message)), m_status(status) {}
    const QString& message() const noexcept { return description(); }
    qint64 status() const noexcept { return m_status; }

private:
    qint64 m_status;
};

} // namespace vellora
