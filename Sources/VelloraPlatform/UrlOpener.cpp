/*
 * Hands the address to Qt's desktop services and returns their answer unchanged.
 */
#include "VelloraPlatform/UrlOpener.h"

#include <QDesktopServices>

namespace vellora {

bool DesktopUrlOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

} // namespace vellora
