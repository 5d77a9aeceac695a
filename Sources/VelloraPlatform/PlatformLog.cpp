/*
 * Defines the category the header declares, named "vellora.platform".
 */
#include "VelloraPlatform/PlatformLog.h"

namespace vellora {
Q_LOGGING_CATEGORY(platformLog, "vellora.platform")
} // namespace vellora
