/*
 * Defines the one logging category that the support code shares.
 */
#include "VelloraSupport/SupportLog.h"

namespace vellora {
Q_LOGGING_CATEGORY(supportLog, "vellora.support")
} // namespace vellora
