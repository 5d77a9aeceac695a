#pragma once

#include "VelloraSupport/Error.h"

#include <QString>

namespace vellora {

// The error of the voice session journal. description() is the user-facing
// sentence and the error's only text; `conflict` carries the session's
// revision at the time of the refusal without showing it.
class VoiceJournalError : public Error {
public:
    enum class Kind { invalid, conflict, missing, reusedIdentity, closed };

    static VoiceJournalError invalid(QString message) { return {Kind::invalid, std::move(message), 0}; }
    static VoiceJournalError conflict(qint64 currentRevision) {
        return {Kind::conflict, QStringLiteral("This session changed in another window. Refresh before continuing."),
                currentRevision};
    }
    static VoiceJournalError missing() {
        return {Kind::missing, QStringLiteral("This recording session could not be found."), 0};
    }
    static VoiceJournalError reusedIdentity() {
        return {Kind::reusedIdentity, QStringLiteral("This recording operation was already used for different content."), 0};
    }
    static VoiceJournalError closed() {
        return {Kind::closed, QStringLiteral("This session is closed to further changes. Its saved source has been kept."), 0};
    }

    Kind kind() const noexcept { return m_kind; }
    // The session's revision when a `conflict` was raised; 0 otherwise.
    qint64 currentRevision() const noexcept { return m_currentRevision; }

private:
    VoiceJournalError(Kind kind, QString description, qint64 currentRevision)
        : Error(std::move(description)), m_kind(kind), m_currentRevision(currentRevision) {}

    Kind m_kind;
    qint64 m_currentRevision;
};

} // namespace vellora
