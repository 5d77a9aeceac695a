// Revisions of the agent instructions: numbered, never changed once written,
// saved on top of a known revision at most once per save identity.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/RecordDecoding.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraProduct/Store/StoredOrganizationRecords.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/Utf8.h"

#include <limits>

namespace vellora {

// The payload must agree with the row it was found under. A different id or a revision below 1 is
// reported like an absent row.
VoiceInstructionRevision LocalNotesStore::instructions(Db db, const QString& id) {
    auto row = statement(db, "SELECT payload FROM voice_instructions WHERE id=?", {id});
    if (!row.step()) store::organizationMissing();
    VoiceInstructionRevision revision = store::decodeRecord<VoiceInstructionRevision>(row.requireText(0));
    if (revision.id != id || revision.revision < 1) store::organizationMissing();
    return revision;
}

VoiceInstructionRevision LocalNotesStore::instructions(Transaction& tx, const QString& id) { return instructions(Db(tx), id); }

VoiceInstructionRevision LocalNotesStore::voiceInstructions(const QString& id) { return instructions(connection(), id); }

// Returns the highest revision and, in an empty table, first writes the default one. It therefore
// needs a transaction even when the caller only wants to read.
VoiceInstructionRevision LocalNotesStore::currentInstructions(Transaction& tx) {
    {
        auto row = statement(tx, "SELECT payload FROM voice_instructions ORDER BY revision DESC LIMIT 1");
        if (row.step()) return store::decodeRecord<VoiceInstructionRevision>(row.requireText(0));
    }
    // The default is stored, not just returned, so that a first save finds a base with a fixed id
    // to build on and becomes revision 2.
    VoiceInstructionRevision revision;
    revision.id = QStringLiteral("voice-instructions-default-v1");
    revision.revision = 1;
    revision.body = VoiceInstructionRevision::defaultBody();
    revision.automation = VoiceAutomationPolicy::automatic;
    revision.createdAt = timestamp();
    insertInstructions(tx, revision);
    return revision;
}

void LocalNotesStore::insertInstructions(Db db, const VoiceInstructionRevision& revision) {
    statement(db, "INSERT INTO voice_instructions(id,revision,payload) VALUES (?,?,?)",
              {revision.id, QString::number(revision.revision), voiceJSON(revision.toJson())})
        .run();
}

VoiceInstructionRevision LocalNotesStore::currentVoiceInstructions() {
    return transaction([&](Transaction& tx) { return currentInstructions(tx); });
}

// Saves in one transaction: a known event is answered from its receipt, a new one must name the
// current revision as its base, and its result is recorded for later repeats.
VoiceInstructionRevision LocalNotesStore::saveVoiceInstructions(const QString& baseID, const QString& eventID,
                                                                const QString& body, VoiceAutomationPolicy automation) {
    if (!store::isValidIdentity(eventID)) {
        store::organizationInvalid(QStringLiteral("A valid operation, note or source identity is required."));
    }
    // The limit counts UTF-8 bytes, not characters: 8192 two-byte letters just fit, one more is
    // refused.
    if (voicetext::isBlank(body) || utf8::byteLength(body) > 16384) {
        store::organizationInvalid(QStringLiteral("Agent instructions must contain text and fit within 16 KiB."));
    }
    // The hash covers base, body and automation, so a true repeat of a save can be told from an
    // event id used again for a different one.
    const QString request = hash(voiceJSON(store::InstructionSaveRequest{baseID, body, automation}.toJson()));

    return transaction([&](Transaction& tx) -> VoiceInstructionRevision {
        {
            // This lookup must come before the base check. Once a save has made a new revision its
            // base is no longer current, and a repeat would be turned away as a conflict. The
            // repeat gets the revision stored at the time, even if newer ones exist by now.
            auto replay = statement(tx, "SELECT request,receipt FROM voice_instruction_events WHERE id=?", {eventID});
            if (replay.step()) {
                if (replay.requireText(0) != request) store::organizationReused();
                return store::decodeRecord<VoiceInstructionRevision>(replay.requireText(1));
            }
        }
        VoiceInstructionRevision current = currentInstructions(tx);
        if (current.id != baseID) {
            store::organizationConflict(
                QStringLiteral("Agent instructions changed in another window. Reload them before saving."));
        }
        VoiceInstructionRevision result = current;
        // Saving the same text and policy creates no revision: on revision 4 it returns 4, while a
        // changed body returns 5. The text is compared by its UTF-8 bytes.
        if (body.toUtf8() != current.body.toUtf8() || automation != current.automation) {
            // Checked before adding one, because signed overflow is undefined.
            if (current.revision == std::numeric_limits<qint64>::max()) {
                store::organizationInvalid(QStringLiteral("Instruction revision limit reached."));
            }
            result.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
            result.revision = current.revision + 1;
            result.body = body;
            result.automation = automation;
            result.createdAt = timestamp();
            insertInstructions(tx, result);
        }
        // Unchanged saves are recorded too, so their repeats are also answered. Sharing the
        // transaction with the new revision keeps a revision from being stored without its
        // receipt.
        statement(tx, "INSERT INTO voice_instruction_events(id,request,receipt) VALUES (?,?,?)",
                  {eventID, request, voiceJSON(result.toJson())})
            .run();
        return result;
    });
}

} // namespace vellora
