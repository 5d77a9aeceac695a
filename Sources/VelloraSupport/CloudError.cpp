/*
 * Hands the finished sentence to the Error base, which also keeps it as UTF-8, and moves the
 * optional service details into members.
 */
#include "VelloraSupport/CloudError.h"

namespace vellora {

CloudError::CloudError(QString message, qint64 status, std::optional<QString> code, std::optional<QString> serviceMessage,
                       std::optional<QString> reason)
    : Error(std::move(message)), m_status(status), m_code(std::move(code)), m_serviceMessage(std::move(serviceMessage)),
      m_reason(std::move(reason)) {}

CloudError::~CloudError() = default;

} // namespace vellora
