#pragma once

#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellora {

// One note offered to the organizer by the bounded note search.
struct VoiceNoteSearchResult {
    QString noteID;
    qint64 revision = 0;
    QString title;
    QString excerpt;
    QStringList labels;
    bool archived = false;

    friend bool operator==(const VoiceNoteSearchResult& a, const VoiceNoteSearchResult& b);
};

// One page of that search; nextCursor is absent once the library was read
// to its end.
struct VoiceNoteSearchPage {
    std::vector<VoiceNoteSearchResult> results;
    std::optional<QString> nextCursor;
    qint64 oversizedNotesSkipped = 0;

    friend bool operator==(const VoiceNoteSearchPage& a, const VoiceNoteSearchPage& b);
};

// The object the model receives.
struct VoiceOrganizationModelContext {
    VoiceInstructionRevision instructions;
    std::vector<VoiceTranscriptItem> earlierConversation;
    std::vector<VoiceTranscriptItem> newSource;
    std::vector<VoiceOrganizationReadNote> notes;

    QJsonObject toJson() const;
    static VoiceOrganizationModelContext fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceOrganizationModelContext& a, const VoiceOrganizationModelContext& b);
};

// Everything one organizer run reads.
struct VoiceOrganizationContext {
    QString sessionID;
    VoiceInstructionRevision instructions;
    QStringList sourceItemIDs;
    qint64 throughSequence = 0;
    std::vector<VoiceTranscriptItem> conversation;
    std::vector<VoiceOrganizationReadNote> notes;

    // The queued-job request for this context; validates nothing.
    VoiceOrganizationJobRequest jobRequest(const QString& id) const;

    // The context the model sees: conversation items whose id bytes are a
    // source identity form newSource, all others earlierConversation.
    VoiceOrganizationModelContext modelContext() const;

    // The exact JSON text for the model: sorted keys, "/" unescaped, "<" and
    // ">" written as \u003c and \u003e. Fails with VoiceOrganizationError
    // .invalid above 49,152 UTF-8 bytes; nothing is shortened.
    QString modelInput() const;

    QJsonObject toJson() const;
    // Throws DecodingError.
    static VoiceOrganizationContext fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceOrganizationContext& a, const VoiceOrganizationContext& b);
};

} // namespace vellora
