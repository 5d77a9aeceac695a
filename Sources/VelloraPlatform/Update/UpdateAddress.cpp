/*
 * Accepts a URL only in a bare https form, so that a feed item's archive address can be refused
 * before anything is requested from it.
 */
#include "VelloraPlatform/Update/UpdateAddress.h"

namespace vellora::update {

bool isStrictHttpsAddress(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userName().isEmpty()
           && url.password().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

} // namespace vellora::update
