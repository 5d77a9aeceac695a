/*
 * Upgrades a library's tables by walking a constant table of numbered steps, with the database's
 * own user version as the only record of progress. Each round of the loop reads that version under
 * the write lock, picks the first step above it, runs the step's statements and stores its number,
 * until a round finds no step left. Because nothing is remembered between rounds, an interrupted
 * upgrade resumes from the last committed step at the next call.
 */
#include "VelloraProduct/Store/LibrarySchema.h"

#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"

#include <QByteArray>
#include <initializer_list>
#include <iterator>
#include <sqlite3.h>

namespace vellora::store {

namespace {

struct SchemaStep {
    // The user version the database carries once this step commits. Steps must stand in ascending
    // order, since both the search for the next step and the newest known version depend on it.
    int version;
    // Run in the order listed, so a table comes before the indexes on it. The list only refers to
    // its strings' array, which lives as long as the constant table because it is initialised in
    // place there.
    std::initializer_list<const char*> statements;
};

// Version 5 is the first schema with numbered steps: libraries of versions
// 0 to 4 reach it by creating whatever is missing. A later change of the
// schema is a new step numbered 6, 7, … appended here.
const SchemaStep kSchemaSteps[] = {
    {5,
     {
         "CREATE TABLE IF NOT EXISTS notes (id TEXT PRIMARY KEY NOT NULL, payload TEXT NOT NULL)",
         "CREATE TABLE IF NOT EXISTS voice_sessions (id TEXT PRIMARY KEY NOT NULL, payload TEXT NOT NULL)",
         "CREATE TABLE IF NOT EXISTS voice_events (session_id TEXT NOT NULL, event_id TEXT NOT NULL, request TEXT NOT NULL, "
         "receipt TEXT NOT NULL, PRIMARY KEY (session_id, event_id))",
         "CREATE TABLE IF NOT EXISTS voice_items (session_id TEXT NOT NULL, item_id TEXT NOT NULL, sequence INTEGER NOT NULL, "
         "payload TEXT NOT NULL, PRIMARY KEY (session_id, item_id), UNIQUE (session_id, sequence))",
         "CREATE TABLE IF NOT EXISTS voice_instructions (id TEXT PRIMARY KEY NOT NULL, revision INTEGER NOT NULL UNIQUE, "
         "payload TEXT NOT NULL)",
         "CREATE TABLE IF NOT EXISTS voice_instruction_events (id TEXT PRIMARY KEY NOT NULL, request TEXT NOT NULL, "
         "receipt TEXT NOT NULL)",
         "CREATE TABLE IF NOT EXISTS voice_organization_batches (sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
         "session_id TEXT NOT NULL, batch_id TEXT NOT NULL, request TEXT NOT NULL, payload TEXT NOT NULL, "
         "UNIQUE(session_id,batch_id))",
         "CREATE INDEX IF NOT EXISTS voice_organization_session_sequence ON voice_organization_batches(session_id, sequence)",
         "CREATE TABLE IF NOT EXISTS voice_organization_undo (session_id TEXT NOT NULL, batch_id TEXT NOT NULL, "
         "event_id TEXT NOT NULL, receipt TEXT NOT NULL, PRIMARY KEY(session_id,batch_id), UNIQUE(session_id,event_id))",
         "CREATE TABLE IF NOT EXISTS voice_organization_jobs (sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
         "job_id TEXT NOT NULL UNIQUE, session_id TEXT NOT NULL, request TEXT NOT NULL, status TEXT NOT NULL, "
         "payload TEXT NOT NULL)",
         "CREATE INDEX IF NOT EXISTS voice_organization_job_session_sequence ON voice_organization_jobs(session_id, sequence)",
         "CREATE INDEX IF NOT EXISTS voice_organization_job_status_sequence ON voice_organization_jobs(status, sequence)",
         "CREATE TABLE IF NOT EXISTS voice_talk_epochs (session_id TEXT NOT NULL, epoch_id TEXT NOT NULL, "
         "epoch_order INTEGER NOT NULL, state TEXT NOT NULL, payload TEXT NOT NULL, PRIMARY KEY (session_id, epoch_id), "
         "UNIQUE (session_id, epoch_order))",
         "CREATE UNIQUE INDEX IF NOT EXISTS voice_talk_active_epoch ON voice_talk_epochs(session_id) "
         "WHERE state IN ('preparing','active')",
         "CREATE TABLE IF NOT EXISTS voice_talk_turns (session_id TEXT NOT NULL, turn_id TEXT NOT NULL, "
         "sequence INTEGER NOT NULL, epoch_id TEXT, state TEXT NOT NULL, payload TEXT NOT NULL, "
         "PRIMARY KEY (session_id, turn_id), UNIQUE (session_id, sequence))",
         "CREATE INDEX IF NOT EXISTS voice_talk_epoch_turns ON voice_talk_turns(session_id, epoch_id, sequence)",
         "CREATE TABLE IF NOT EXISTS voice_talk_events (session_id TEXT NOT NULL, event_id TEXT NOT NULL, "
         "request TEXT NOT NULL, receipt TEXT NOT NULL, PRIMARY KEY (session_id, event_id))",
     }},
};

// The newest version this build knows: that of its last step.
int newestVersion() { return std::end(kSchemaSteps)[-1].version; }

// The database's user version; anything but a known version refuses.
int knownUserVersion(sqlite3* db) {
    SqliteStatement version(db, "PRAGMA user_version");
    const std::optional<QString> text = version.step() ? version.text(0) : std::nullopt;
    bool number = false;
    const int value = text ? text->toInt(&number) : -1;
    // A missing or unreadable value fails on the first test. The last one accepts only the plain
    // spelling of a number: "5" passes, while "05" would convert to 5 but not read back the same.
    if (!number || value < 0 || value > newestVersion() || QString::number(value) != *text) {
        cloudFailure(QStringLiteral("This local library needs a newer version of Vellora."));
    }
    return value;
}

// Version 0 or 3 gives step 5; version 5 gives null while 5 is the last step. The pointer is into
// the constant table, so it stays valid after the transaction ends.
const SchemaStep* stepAfter(int version) {
    for (const SchemaStep& step : kSchemaSteps) {
        if (step.version > version) return &step;
    }
    return nullptr;
}

} // namespace

void applySchemaSteps(sqlite3* db) {
    for (;;) {
        // Outside the try block: if the lock cannot be had, there is no transaction of ours to
        // roll back.
        execute(db, "BEGIN IMMEDIATE");
        const SchemaStep* step = nullptr;
        try {
            // Read after the lock is taken, so a step that another connection committed while this
            // one waited is seen and not run again.
            step = stepAfter(knownUserVersion(db));
            if (step) {
                for (const char* sql : step->statements) execute(db, sql);
                execute(db, QByteArray("PRAGMA user_version=" + QByteArray::number(step->version)).constData());
            }
            execute(db, "COMMIT");
        } catch (...) {
            // Called directly with its result ignored, so that a failing rollback cannot replace
            // the error being rethrown.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // From version 0, the first round commits step 5 and the second finds nothing due, commits
        // an empty transaction and returns here.
        if (!step) return;
    }
}

} // namespace vellora::store
