#pragma once

#include "VelloraProduct/Store/LocalNotesStore.h"

#include <sqlite3.h>

namespace vellora {

// The tests' hold on the store's open connection (the store befriends it),
// to inspect and change the library beneath the store.
class StoreProbe {
public:
    static sqlite3* connection(LocalNotesStore& store) { return store.connection(); }
};

} // namespace vellora
