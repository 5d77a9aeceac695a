#pragma once

struct sqlite3;

namespace vellora::store {

// Brings the library on `db` to the newest schema version: each step numbered
// above the database's user version runs in its own immediate transaction,
// which also sets the user version to the step's number, so a failed step
// leaves the library at the last complete one. The first transaction is
// taken even when no step is due (the opening always holds the write lock
// once). A user version above the newest known one is refused with
// "This local library needs a newer version of Vellora." and nothing
// changes. Runs on the caller's thread, the store's own.
void applySchemaSteps(sqlite3* db);

} // namespace vellora::store
