/*
 * Relays named posts to the connected observers.
 */
#include "VelloraPlatform/NotificationCenter.h"

namespace vellora {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never deleted, so no static destructor ends it during exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::post(const QString& name) { Q_EMIT posted(name); }

} // namespace vellora
