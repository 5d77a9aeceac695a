#pragma once

#include "NotesLib/Note.h"
#include "NotesLib/NoteInput.h"
#include "NotesLib/NoteLabel.h"
#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraSessionCore/VoiceSession.h"
#include "VelloraSessionCore/VoiceSessionChange.h"
#include "VelloraSessionCore/VoiceTalkEpoch.h"
#include "VelloraSessionCore/VoiceTalkEpochChange.h"
#include "VelloraSessionCore/VoiceTalkTurn.h"
#include "VelloraSessionCore/VoiceTalkTurnChange.h"
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
class QThread;

namespace vellora {

enum class VoiceAutomationPolicy;
enum class VoiceOrganizationJobStatus;
struct VoiceInstructionRevision;
struct VoiceNoteSearchPage;
struct VoiceOrganizationContext;
struct VoiceOrganizationHistoryEntry;
struct VoiceOrganizationJob;
struct VoiceOrganizationJobLease;
struct VoiceOrganizationJobRequest;
struct VoiceOrganizationProposal;
struct VoiceOrganizationReceipt;
struct VoiceOrganizationUndoReceipt;

namespace store {
class SqliteStatement;
struct StoredOrganizationBatch;
struct StoredOrganizationJob;
struct StoredBatchRow;
struct JobRow;
} // namespace store

// The local library: one SQLite database ("notes.sqlite3") in a private
// folder. Every operation runs synchronously on the store's thread (the one
// that made it) and throws: CloudError (the storage failure and the opening
// refusals), the record families' errors (VoiceJournalError, VoiceTalkError,
// VoiceOrganizationError, VoiceOrganizationJobError), notes::NotesAPIError
// (revision conflicts) and the JSON readers' own errors for stored payloads
// that do not decode.
//
// Mutating operations come in two layers: a body that takes a Transaction
// and runs inside the immediate transaction its caller began (it never
// begins, commits or rolls back), and a public operation that wraps exactly
// one body in "BEGIN IMMEDIATE" … "COMMIT", rolling back on any failure, a
// failed COMMIT included. Callers run several bodies in one transaction of
// their own through transaction().
class LocalNotesStore {
    using Db = sqlite3*;

public:
    // The time source of every timestamp and lease; the system clock unless
    // a test gives its own.
    using Clock = std::function<QDateTime()>;

    // Proof that an immediate transaction runs on the store's connection:
    // only transaction() makes one, so a body cannot run outside it.
    class Transaction {
    public:
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        friend class LocalNotesStore;
        explicit Transaction(Db connection) noexcept : m_connection(connection) {}
        // The store's own helpers take the connection; outside the store it
        // stays out of reach.
        operator Db() const noexcept { return m_connection; }
        Db m_connection;
    };

    explicit LocalNotesStore(QString directory, Clock clock = {});
    ~LocalNotesStore();
    LocalNotesStore(const LocalNotesStore&) = delete;
    LocalNotesStore& operator=(const LocalNotesStore&) = delete;

    // The user's data home (links resolved), the bundle identifier, "Local".
    // Throws CloudError when the platform names no data home.
    static QString directory(const QString& bundleID);
    const QString& directory() const noexcept { return m_directory; }

    // ---- Library database -------------------------------------------------
    // Opens the library once (checks, connection, schema steps); later calls
    // return at once. Throws the refusals of the opening.
    void open();
    void closeLibrary();
    static QString hash(const QString& text);
    static void voiceIdentifier(const QString& value);
    static QString voiceJSON(const QJsonObject& object);
    static QString voiceJSON(const QJsonArray& array);
    static QString voiceJSON(const QStringList& texts);
    // The store's clock as an ISO 8601 UTC text with milliseconds.
    QString timestamp() const;

    // Runs `body(transaction)` in one immediate transaction on the open
    // connection. Transactions are never nested.
    template <typename Body>
    auto transaction(Body&& body) -> decltype(body(std::declval<Transaction&>()));

    // ---- Local notes --------------------------------------------------------
    std::vector<notes::Note> all(Transaction& tx) { return all(Db(tx)); }
    // Every note of the library in its listed form, ordered by identifier.
    std::vector<LibraryNote> list();
    std::optional<notes::Note> get(Transaction& tx, const QString& id) { return get(Db(tx), id); }
    // The note as the library holds it now, outside a transaction.
    std::optional<notes::Note> current(const QString& id) { return get(connection(), id); }
    // Moves on whenever another connection (of this process or another)
    // commits to the library; this connection's own commits leave it.
    qint64 othersVersion();
    notes::Note create(const notes::NoteInput& input, const QString& key);
    notes::Note create(Transaction& tx, const notes::NoteInput& input, const QString& key);
    // With `read` (the note as the caller last read it), a row that another
    // connection changed since without moving its revision is a conflict
    // too: its revision alone does not say that it holds what was read.
    notes::Note update(const QString& id, const notes::NoteInput& input, std::optional<bool> deleted,
                       const notes::Note* read = nullptr);
    notes::Note update(Transaction& tx, const QString& id, const notes::NoteInput& input, std::optional<bool> deleted,
                       const notes::Note* read = nullptr);
    std::vector<notes::NoteLabel> labels();
    // The label list of these notes: the labels of the notes outside the Trash
    // with their counts, one entry per canonical name, sorted.
    static std::vector<notes::NoteLabel> labels(const std::vector<notes::Note>& notes);
    static std::vector<notes::NoteLabel> labels(const std::vector<LibraryNote>& notes);
    void renameLabel(const QString& name, const std::optional<QString>& to);
    void renameLabel(Transaction& tx, const QString& name, const std::optional<QString>& to);
    [[noreturn]] static void conflict(const notes::Note& current);

    // ---- Voice session journal ---------------------------------------------
    VoiceSession createVoiceSession(const QUuid& id, VoiceSessionMode mode, const QString& instructionRevision);
    VoiceSession voiceSession(const QString& id);
    std::optional<VoiceSession> voiceSession(Transaction& tx, const QString& id) { return voiceSession(Db(tx), id); }
    std::vector<VoiceSession> voiceSessions(const QString& afterID, qint64 limit);
    std::vector<VoiceTranscriptItem> voiceItems(const QString& sessionID, qint64 afterSequence, qint64 limit);
    std::vector<VoiceTranscriptItem> voiceItems(Transaction& tx, const QString& sessionID, qint64 afterSequence, qint64 limit) {
        return voiceItems(Db(tx), sessionID, afterSequence, limit);
    }
    VoiceSession applyVoiceEvent(const QString& sessionID, const QString& eventID, qint64 baseRevision,
                                 const VoiceSessionChange& change);
    VoiceSession applyVoiceEvent(Transaction& tx, const QString& sessionID, const QString& eventID, qint64 baseRevision,
                                 const VoiceSessionChange& change, const std::optional<QString>& reservedTalkTurnID);

    // Removes a voice session's row and every row that hangs off it (events,
    // items, talk turns, epochs and events, organization jobs) in one
    // immediate transaction. Throws VoiceJournalError when the session is
    // missing or one of its organization jobs is running.
    void deleteVoiceSession(const QString& id);
    void deleteVoiceSession(Transaction& tx, const QString& id);

    // ---- Export -------------------------------------------------------------
    // Writes every note to `destination` as {"format":"vellora-local-v1","notes":[…]}
    // through a hidden temporary file beside it; returns the number of notes.
    qint64 exportTo(const QString& destination);

    // ---- Organizer reads ----------------------------------------------------
    VoiceNoteSearchPage searchOrganizationNotes(const QString& query, const QString& afterID, qint64 limit);
    VoiceOrganizationContext organizationContext(const QString& sessionID, qint64 throughSequence,
                                                 const QStringList& sourceItemIDs, const QStringList& noteIDs);
    // The notes a local conversation's next organization job may read, at
    // most 32: the library notes that `jobs` changed (at most 24, in their
    // order), then the up to 8 notes whose folded title (4 a term) or body
    // and labels (1 a term) best match the terms of `source`. Scans the
    // whole library (at most 100 pages of 50). `sessionID` is not used.
    // Throws VoiceTalkError and the search's errors.
    QStringList talkNoteCandidates(const QString& sessionID, const QString& source,
                                   const std::vector<VoiceOrganizationJob>& jobs);
    // The search terms of a text: case- and diacritic-folded runs of letters
    // and numbers of at least 3 user-perceived characters, each once, in
    // their first order.
    static QStringList talkNoteTerms(const QString& source);

    // ---- Organization job queue ---------------------------------------------
    VoiceOrganizationJob enqueueOrganizationJob(const VoiceOrganizationJobRequest& request, const QStringList& replacingJobIDs);
    VoiceOrganizationJob organizationJob(const QString& id);
    std::vector<VoiceOrganizationJob> organizationJobs(const std::optional<QString>& sessionID,
                                                       const std::optional<std::vector<VoiceOrganizationJobStatus>>& statuses,
                                                       qint64 beforeSequence, qint64 limit);
    std::optional<VoiceOrganizationJobLease> claimOrganizationJob(const QString& id, double leaseSeconds);
    VoiceOrganizationJob releaseOrganizationJob(const QString& id, const QString& attemptToken);
    VoiceOrganizationJob cancelOrganizationJob(const QString& id);
    VoiceOrganizationJob failOrganizationJob(const QString& id, const QString& attemptToken, const QString& reason);
    VoiceOrganizationJob retryOrganizationJob(const QString& id);
    VoiceOrganizationJob completeOrganizationJob(const QString& id, const QString& attemptToken,
                                                 const VoiceOrganizationProposal& proposal);
    VoiceOrganizationJob completeOrganizationJobNoChange(const QString& id, const QString& attemptToken, const QString& reason);
    VoiceOrganizationJob approveOrganizationJob(const QString& id);

    // ---- Instruction revisions ----------------------------------------------
    VoiceInstructionRevision voiceInstructions(const QString& id);
    VoiceInstructionRevision instructions(Transaction& tx, const QString& id);
    // The newest revision; a library without one gains the default revision.
    VoiceInstructionRevision currentInstructions(Transaction& tx);
    VoiceInstructionRevision currentVoiceInstructions();
    VoiceInstructionRevision saveVoiceInstructions(const QString& baseID, const QString& eventID, const QString& body,
                                                   VoiceAutomationPolicy automation);

    // ---- Applied organization batches, undo and history ---------------------
    VoiceOrganizationReceipt applyOrganizationBatch(Transaction& tx, const QString& sessionID, const QString& batchID,
                                                    const QString& instructionRevision, const QStringList& sourceItemIDs,
                                                    const VoiceOrganizationProposal& proposal, bool explicitlyReviewed);
    VoiceOrganizationReceipt applyOrganizationBatch(const QString& sessionID, const QString& batchID,
                                                    const QString& instructionRevision, const QStringList& sourceItemIDs,
                                                    const VoiceOrganizationProposal& proposal, bool explicitlyReviewed);
    static QString replacingSection(const QString& body, const QString& original, const QString& replacement);

    VoiceOrganizationUndoReceipt undoOrganizationBatch(const QString& sessionID, const QString& batchID, const QString& eventID);
    std::vector<VoiceOrganizationHistoryEntry> organizationHistory(const std::optional<QString>& sessionID,
                                                                   const std::optional<QString>& noteID, qint64 beforeSequence,
                                                                   qint64 limit);
    QMap<QString, qint64> organizationChangedNoteCounts();

    // ---- Talk store: epochs --------------------------------------------------
    std::vector<VoiceTalkEpoch> talkEpochs(const QString& sessionID, qint64 afterOrder, qint64 limit);
    VoiceTalkEpoch beginTalkEpoch(const QString& sessionID, const QString& epochID, const QString& ownerToken,
                                  const QString& language, const QString& eventID);
    VoiceTalkEpoch applyTalkEpochEvent(const QString& sessionID, const QString& epochID, const QString& ownerToken,
                                       const QString& eventID, qint64 baseRevision, const VoiceTalkEpochChange& change);
    VoiceTalkEpoch talkEpoch(const QString& sessionID, const QString& epochID);
    static void talkUUID(const QString& text);
    // The digest, reason and checkpoint rules are those of
    // VelloraSessionCore/VoiceTalkTurnRules.h.

    // ---- Talk store: turns ---------------------------------------------------
    std::vector<VoiceTalkTurn> talkTurns(const QString& sessionID, qint64 afterSequence, bool unfinishedOnly, qint64 limit);
    VoiceTalkTurn reserveTalkAudioTurn(const QString& sessionID, const QString& turnID, const QString& epochID,
                                       const QString& ownerToken, qint64 startByte, const QString& eventID);
    VoiceTalkTurn addTalkTextTurn(const QString& sessionID, const QString& turnID, const QString& text, const QString& eventID);
    VoiceTalkTurn reserveTalkAssistantTurn(const QString& sessionID, const QString& turnID, const QString& eventID);
    VoiceTalkTurn applyTalkTurnEvent(const QString& sessionID, const QString& turnID, const QString& eventID, qint64 baseRevision,
                                     const VoiceTalkTurnChange& change);
    VoiceTalkTurn talkTurn(const QString& sessionID, const QString& turnID);

private:
    // Tests read and change the open connection directly (defined by them).
    friend class StoreProbe;

    // ---- Library database: the connection and its statements ---------------
    Db connection();
    static store::SqliteStatement statement(Db db, const char* sql, const QStringList& binds = {});
    static void execute(Db db, const char* sql);
    QDateTime now() const;

    // ---- Reads and writes inside the store ----------------------------------
    // Reads take the connection (they also run outside a transaction);
    // writes run inside the caller's transaction.
    std::vector<notes::Note> all(Db db);
    std::optional<notes::Note> get(Db db, const QString& id);
    void put(Db db, const notes::Note& note);
    // The note of `id` as this connection last wrote it, while no write of
    // any connection came after it; none otherwise.
    std::optional<notes::Note> lastWritten(Db db, const QString& id) const;
    std::optional<VoiceSession> voiceSession(Db db, const QString& id);
    std::vector<VoiceTranscriptItem> voiceItems(Db db, const QString& sessionID, qint64 afterSequence, qint64 limit);
    void putVoiceSession(Db db, const VoiceSession& session);
    VoiceInstructionRevision instructions(Db db, const QString& id);
    void insertInstructions(Db db, const VoiceInstructionRevision& revision);
    // The stored batch of (session, batch) with its request digest.
    std::optional<store::StoredBatchRow> storedBatch(Db db, const QString& sessionID, const QString& batchID);
    void validateOrganizationSource(Db db, const QString& sessionID, const QStringList& itemIDs);
    std::optional<VoiceOrganizationUndoReceipt> storedUndo(Db db, const QString& sessionID, const QString& batchID);
    std::optional<store::JobRow> jobRow(Db db, const QString& id);
    store::JobRow requireJob(Db db, const QString& id);
    void putJob(Db db, const store::StoredOrganizationJob& job);
    void requireJobSession(Db db, const VoiceOrganizationJobRequest& request);
    void requireJobLease(const store::StoredOrganizationJob& job, const QString& token) const;
    VoiceOrganizationJob completeJob(const QString& id, const QString& attemptToken,
                                     const std::optional<VoiceOrganizationProposal>& proposal,
                                     const std::optional<QString>& noChangeExplanation);
    static void validateJobProposal(const VoiceOrganizationProposal& proposal, const VoiceOrganizationJobRequest& request);
    VoiceSession talkSession(Db db, const QString& sessionID, bool acceptingInput);
    // The stored receipt of (session, event) when its request equals `request`.
    std::optional<QJsonObject> talkReplay(Db db, const QString& sessionID, const QString& eventID, const QString& request);
    VoiceTalkEpoch talkEpoch(Db db, const QString& sessionID, const QString& epochID);
    void putTalkEpoch(Db db, const VoiceTalkEpoch& epoch);
    qint64 nextTalkSequence(Db db, const QString& sessionID, const QString& turnID);
    VoiceTalkTurn talkTurn(Db db, const QString& sessionID, const QString& turnID);
    void putTalkTurn(Db db, const VoiceTalkTurn& turn);
    void settleTalkTurn(Transaction& tx, VoiceTalkTurn& value, const QString& text, VoiceTalkTurnOutcome outcome,
                        const QString& reason, const QString& eventID);
    void insertTalkEvent(Db db, const QString& sessionID, const QString& eventID, const QString& request, const QString& receipt);

    QString m_directory;
    QString m_dataHome; // resolved once, when the store is made
    Clock m_clock;
    QThread* m_thread; // the thread that made the store, the only one it runs on
    sqlite3* m_database = nullptr;
    // The note the last update committed, with the library's two change
    // counts right after it (other connections' commits, this one's rows):
    // while both read the same, its row holds exactly that note, and the next
    // update starts from it instead of reading and decoding it back.
    struct WrittenNote {
        notes::Note note;
        qint64 dataVersion = 0;
        qint64 changes = 0;
    };
    std::optional<WrittenNote> m_written;
};

template <typename Body>
auto LocalNotesStore::transaction(Body&& body) -> decltype(body(std::declval<Transaction&>())) {
    Transaction tx(connection());
    execute(tx, "BEGIN IMMEDIATE");
    try {
        if constexpr (std::is_void_v<decltype(body(tx))>) {
            body(tx);
            execute(tx, "COMMIT");
        } else {
            auto result = body(tx);
            execute(tx, "COMMIT");
            return result;
        }
    } catch (...) {
        // A failed ROLLBACK is ignored: the first failure is the one reported.
        try {
            execute(tx, "ROLLBACK");
        } catch (...) {}
        throw;
    }
}

} // namespace vellora
