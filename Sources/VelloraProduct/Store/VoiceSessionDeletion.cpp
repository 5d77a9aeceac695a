#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraSessionCore/VoiceJournalError.h"

#include <sqlite3.h>

namespace vellora {

namespace {

// Every table whose rows hang off a session, removed before the session row.
// The organization batches and their undo records stay, so the change
// history remains readable.
constexpr const char* sessionRowDeletions[] = {
    "DELETE FROM voice_events WHERE session_id=?",
    "DELETE FROM voice_items WHERE session_id=?",
    "DELETE FROM voice_talk_turns WHERE session_id=?",
    "DELETE FROM voice_talk_epochs WHERE session_id=?",
    "DELETE FROM voice_talk_events WHERE session_id=?",
    "DELETE FROM voice_organization_jobs WHERE session_id=?",
    "DELETE FROM voice_sessions WHERE id=?",
};

} // namespace

void LocalNotesStore::deleteVoiceSession(const QString& id) {
    transaction([&](Transaction& tx) { deleteVoiceSession(tx, id); });
}

void LocalNotesStore::deleteVoiceSession(Transaction& tx, const QString& id) {
    if (!voiceSession(tx, id)) throw VoiceJournalError::missing();
    auto running = statement(tx, "SELECT 1 FROM voice_organization_jobs WHERE session_id=? AND status='running' LIMIT 1", {id});
    if (running.step())
        throw VoiceJournalError::invalid(
            QStringLiteral("Vellora is still organizing this conversation. Delete it when that finishes."));
    for (const char* sql : sessionRowDeletions) {
        auto deletion = statement(tx, sql, {id});
        deletion.run();
    }
}

} // namespace vellora
