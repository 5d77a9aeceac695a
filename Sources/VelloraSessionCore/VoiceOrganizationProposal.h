#pragma once

#include "VelloraSessionCore/VoiceNoteOperation.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace vellora {

// The organizer's proposed batch of note operations. Every reader validates
// it, so a stored or received proposal always passes the rules below.
// Failures are VoiceOrganizationError.invalid with the rule's sentence, or
// DecodingError from the JSON reader.
struct VoiceOrganizationProposal {
    qint64 schemaVersion = 1;
    std::vector<VoiceNoteOperation> operations;

    VoiceOrganizationProposal() = default;
    explicit VoiceOrganizationProposal(std::vector<VoiceNoteOperation> operations) : operations(std::move(operations)) {}

    // Checks one identity (operation, note, session, job, instruction
    // revision, batch, event or source turn): 1 to 200 UTF-8 bytes, no Cc or
    // Cf character; whitespace is allowed.
    static void identifier(const QString& value);

    // Checks the whole batch; the first failing rule decides the sentence.
    void validate() const;

    // Reads a proposal from JSON bytes (at most 262,144), validated.
    static VoiceOrganizationProposal decode(const QByteArray& data);

    QJsonObject toJson() const;
    // Exact keys ("schemaVersion", "operations"), then validate().
    static VoiceOrganizationProposal fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceOrganizationProposal&, const VoiceOrganizationProposal&) = default;
};

namespace organization {
// Fails with "The organizer returned unknown fields." when `object` holds a
// key outside `allowed`.
void requireOnlyKeys(const QJsonObject& object, std::initializer_list<const char*> allowed);
} // namespace organization

} // namespace vellora
