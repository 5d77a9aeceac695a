/*
 * Gives tests of the organization model and its views a real library to work on, with
 * conversations and applied batches in it. A test takes a session from conversation(), hands it to
 * batch() to change or create notes, and reads a note back with stored(). These steps go through
 * the store that the model itself uses, so the model works on the same data. The two SQL helpers
 * go round that store on their own connection to the same notes.sqlite3 file.
 */
#pragma once

#include "VelloraProductTests/Library/LibraryTestSupport.h"

#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceNoteOperation.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceOrganizationProposal.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"
#include "VelloraSessionCore/VoiceSession.h"
#include "VelloraSessionCore/VoiceSessionChange.h"

#include <QUuid>
#include <sqlite3.h>

namespace vellora::test {

// A local-library notes model over a real store, with local conversations
// and applied change batches made through the store's own operations.
class OrganizationFixture : public PageFixture {
public:
    void SetUp() override {
        PageFixture::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be checked
        // again before the model is used.
        if (IsSkipped()) return;
        localModel();
    }

    LocalNotesStore& library() { return model->localStore(); }
    VoiceOrganizationModel& organization() { return model->organization(); }

    // A local conversation under the current instructions, capturing, with
    // the transcript turns (user first, then alternating).
    VoiceSession conversation(const QStringList& turns = {QStringLiteral("Put milk on the list"), QStringLiteral("Done.")}) {
        const VoiceInstructionRevision instructions = library().currentVoiceInstructions();
        VoiceSession session = library().createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, instructions.id);
        // The session that comes back replaces the old one, because apply() sends session.revision
        // with the next event.
        session = apply(session, VoiceSessionChange::capture(VoiceCaptureState::capturing));
        // Sequences start at 0 and even ones are the user's: the default turns become t0 (user, 0)
        // and t1 (assistant, 1).
        for (qsizetype i = 0; i < turns.size(); ++i)
            session = apply(
                session,
                VoiceSessionChange::finalTranscript(VoiceTranscriptItem{
                    itemID(i), i, i % 2 == 0 ? VoiceTranscriptSpeaker::user : VoiceTranscriptSpeaker::assistant, turns[i]}));
        return session;
    }
    static QString itemID(qsizetype index) { return QStringLiteral("t%1").arg(index); }

    VoiceSession apply(const VoiceSession& session, const VoiceSessionChange& change) {
        return library().applyVoiceEvent(session.id, QUuid::createUuid().toString(QUuid::WithoutBraces), session.revision,
                                         change);
    }

    // Applies one batch of the conversation: an append to each of `notes`,
    // or, without notes, the creation of one note titled `created`.
    VoiceOrganizationReceipt batch(const VoiceSession& session, const std::vector<notes::Note>& targets,
                                   const QString& created = QString(), QStringList sources = {QStringLiteral("t0")}) {
        std::vector<VoiceNoteOperation> operations;
        int op = 0;
        // Operation ids count on across both kinds: two targets and a title give o1 and o2 as
        // appends and o3 as the creation.
        for (const notes::Note& target : targets) {
            // Read again for its present revision, so a caller may pass an old copy of the note,
            // even the same one many times.
            const notes::Note current = stored(target.id);
            operations.push_back(VoiceNoteOperation::append(QStringLiteral("o%1").arg(++op), current.id, current.revision,
                                                            QStringLiteral("more")));
        }
        if (!created.isEmpty())
            operations.push_back(
                VoiceNoteOperation::create(QStringLiteral("o%1").arg(++op), created, QStringLiteral("Body of ") + created, {}));
        return library().applyOrganizationBatch(session.id, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                session.instructionRevision, sources,
                                                VoiceOrganizationProposal(std::move(operations)), false);
    }

    // The note has to exist, since value() is taken without a check. A note in the Trash is found
    // too, with deletedAt set.
    notes::Note stored(const QString& id) {
        LocalNotesStore& store = library();
        return store.transaction([&](LocalNotesStore::Transaction& tx) { return store.get(tx, id).value(); });
    }

    // Runs one statement on a connection of the test's own to the library file.
    void execSql(const QString& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((libraryFolder() + QStringLiteral("/notes.sqlite3")).toUtf8().constData(), &db), SQLITE_OK);
        // Waits up to five seconds for a lock that another connection holds instead of failing at
        // once.
        sqlite3_busy_timeout(db, 5000);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        // The text is copied before sqlite3_free() releases it, and rc is asserted last so that a
        // failed statement still closes the connection.
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
    }
    // Gives the first column of the first row. The result is -1 when the statement can't be
    // prepared or has no row, which keeps a failure apart from a count of 0.
    qint64 countSql(const QString& sql) {
        sqlite3* db = nullptr;
        sqlite3_open((libraryFolder() + QStringLiteral("/notes.sqlite3")).toUtf8().constData(), &db);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
        qint64 value = -1;
        if (statement && sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }
};

} // namespace vellora::test
