/*
 * Gives store tests a conversation that is ready to be organized, plus short helpers that drive
 * the store through it. SetUp builds the session with the same apply and addItem calls the tests
 * use, and the session field carries the newest revision from one event to the next. Calls made
 * straight on the store leave that field as it was, so a later apply sends an old revision if such
 * a call advanced the session.
 */
#pragma once

#include "StoreTestSupport.h"

#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceOrganizationProposal.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"

#include <QUuid>

namespace vellora::test {

// A local conversation under the default instructions, capturing, with
// transcript items "u0" (user) and "a1" (assistant).
class ConversationTest : public StoreTest {
public:
    void SetUp() override {
        instructions = store->currentVoiceInstructions();
        session = store->createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, instructions.id);
        session = apply(VoiceSessionChange::capture(VoiceCaptureState::capturing));
        addItem(QStringLiteral("u0"), VoiceTranscriptSpeaker::user, QStringLiteral("Put milk on the list"));
        addItem(QStringLiteral("a1"), VoiceTranscriptSpeaker::assistant, QStringLiteral("Done."));
    }

    VoiceSession apply(const VoiceSessionChange& change) {
        session =
            store->applyVoiceEvent(session.id, QUuid::createUuid().toString(QUuid::WithoutBraces), session.revision, change);
        return session;
    }
    void addItem(const QString& id, VoiceTranscriptSpeaker speaker, const QString& text) {
        // The item count serves as the next sequence: 0 for u0, then 1 for a1. This holds while
        // sequences run from 0 without gaps and the session has at most 100 items, the limit of
        // this read.
        const qint64 sequence = store->voiceItems(session.id, -1, 100).size();
        apply(VoiceSessionChange::finalTranscript(VoiceTranscriptItem{id, sequence, speaker, text}));
    }
    void useReviewPolicy() {
        instructions = store->saveVoiceInstructions(instructions.id, QStringLiteral("review"), instructions.body,
                                                    VoiceAutomationPolicy::review);
        // A session is created under one instruction revision, so the new policy needs a new
        // session, which gets its own u0 and a1 with sequences starting from 0 again.
        session = store->createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, instructions.id);
        apply(VoiceSessionChange::capture(VoiceCaptureState::capturing));
        addItem(QStringLiteral("u0"), VoiceTranscriptSpeaker::user, QStringLiteral("Put milk on the list"));
        addItem(QStringLiteral("a1"), VoiceTranscriptSpeaker::assistant, QStringLiteral("Done."));
    }

    notes::Note note(const QString& key, const QString& body, QStringList labels = {}) {
        return store->create(
            notes::NoteInput(std::nullopt, QStringLiteral("Title ") + key, body, labels, std::nullopt, std::nullopt), key);
    }
    // Read inside a transaction of the test's own, as callers outside the store do.
    notes::Note stored(const QString& id) {
        return store->transaction([&](LocalNotesStore::Transaction& tx) { return store->get(tx, id).value(); });
    }

    VoiceOrganizationReceipt applyBatch(const QString& batch, std::vector<VoiceNoteOperation> operations,
                                        QStringList sources = {QStringLiteral("u0")}, bool reviewed = false) {
        return store->applyOrganizationBatch(session.id, batch, instructions.id, sources,
                                             VoiceOrganizationProposal(std::move(operations)), reviewed);
    }

    static VoiceNoteOperation append(const char* op, const notes::Note& n, const QString& text) {
        // The operation takes the revision from the passed copy, not from the store, so a note
        // changed since then must be read again to target its current revision.
        return VoiceNoteOperation::append(QString::fromLatin1(op), n.id, n.revision, text);
    }

    VoiceInstructionRevision instructions;
    VoiceSession session;
};

} // namespace vellora::test
