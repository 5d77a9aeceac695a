#pragma once

// The records the local store keeps of its own beside the shared
// organization records: the stored batch with its snapshots, and the request
// records that exist only to be digested. Their JSON keys are their field
// names; the store writes them with sorted keys, and reading ignores keys it
// does not know.

#include "NotesLib/Note.h"
#include "NotesLib/NoteInput.h"
#include "NotesLib/NoteLabel.h"
#include "VelloraSupport/RecordJson.h"
#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceOrganizationProposal.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"
#include "VelloraSessionCore/VoiceSession.h"
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellora::store {

// One changed note before and after a batch; `before` is absent for a note
// the batch created.
struct OrganizationSnapshot {
    std::optional<notes::Note> before;
    notes::Note after;

    QJsonObject toJson() const;
    static OrganizationSnapshot fromJson(const QJsonValue& value);
};

// One applied batch, kept so that it can be listed and undone.
struct StoredOrganizationBatch {
    qint64 schemaVersion = 1;
    VoiceOrganizationReceipt receipt;
    VoiceOrganizationProposal proposal;
    bool explicitlyReviewed = false;
    std::vector<OrganizationSnapshot> snapshots;

    QJsonObject toJson() const;
    static StoredOrganizationBatch fromJson(const QJsonValue& value);
};

// The identity of one batch application (digested, never read).
struct OrganizationBatchRequest {
    QString sessionID;
    QString instructionRevision;
    QStringList sourceItemIDs;
    VoiceOrganizationProposal proposal;

    QJsonObject toJson() const;
};

// The identity of one save of the agent instructions (digested, never read).
struct InstructionSaveRequest {
    QString baseID;
    QString body;
    VoiceAutomationPolicy automation = VoiceAutomationPolicy::automatic;

    QJsonObject toJson() const;
};

struct StoredBatchRow {
    QString request;
    StoredOrganizationBatch value;
};

} // namespace vellora::store
