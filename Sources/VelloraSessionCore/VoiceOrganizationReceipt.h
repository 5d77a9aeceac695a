#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellora {

// One note touched by an applied or undone batch; previousRevision is absent
// when the batch created the note, operationIDs empty in an undo receipt.
struct VoiceChangedNote {
    QString noteID;
    QString title;
    std::optional<qint64> previousRevision;
    qint64 revision = 0;
    QStringList operationIDs;

    QJsonObject toJson() const;
    static VoiceChangedNote fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceChangedNote& a, const VoiceChangedNote& b);
};

// The record of one applied batch; no changes means the job settled without
// changing anything.
struct VoiceOrganizationReceipt {
    QString batchID;
    QString sessionID;
    QString instructionRevision;
    QStringList sourceItemIDs;
    QString createdAt;
    std::vector<VoiceChangedNote> changes;

    QJsonObject toJson() const;
    // Throws DecodingError.
    static VoiceOrganizationReceipt fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceOrganizationReceipt& a, const VoiceOrganizationReceipt& b);
};

// The record of one undone batch.
struct VoiceOrganizationUndoReceipt {
    QString batchID;
    QString sessionID;
    QString eventID;
    QString createdAt;
    std::vector<VoiceChangedNote> changes;

    QJsonObject toJson() const;
    // Throws DecodingError.
    static VoiceOrganizationUndoReceipt fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceOrganizationUndoReceipt& a, const VoiceOrganizationUndoReceipt& b);
};

// One row of the change history, identified by `sequence`; it has no
// equality and no JSON form.
struct VoiceOrganizationHistoryEntry {
    qint64 sequence = 0;
    VoiceOrganizationReceipt receipt;
    std::optional<VoiceOrganizationUndoReceipt> undo;

    qint64 id() const noexcept { return sequence; }
};

} // namespace vellora
