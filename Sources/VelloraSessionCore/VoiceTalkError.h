#pragma once

#include "VelloraSupport/Error.h"

#include <QString>

namespace vellora {

// The error of the talk store's operations. description() is the
// user-facing sentence; `conflict` carries the record's current revision
// (of an epoch or a turn) without showing it.
class VoiceTalkError : public Error {
public:
    enum class Kind { invalid, conflict, missing, reusedIdentity, closed };

    static VoiceTalkError invalid(QString message) { return {Kind::invalid, std::move(message), 0}; }
    static VoiceTalkError conflict(qint64 currentRevision) {
        return {Kind::conflict, QStringLiteral("This Talk turn changed. Refresh its saved state before retrying."),
                currentRevision};
    }
    static VoiceTalkError missing() { return {Kind::missing, QStringLiteral("This Talk source could not be found."), 0}; }
    static VoiceTalkError reusedIdentity() {
        return {Kind::reusedIdentity, QStringLiteral("This Talk operation identity was already used for different content."), 0};
    }
    static VoiceTalkError closed() {
        return {Kind::closed, QStringLiteral("This Talk source is closed. Its saved content has been kept."), 0};
    }

    Kind kind() const noexcept { return m_kind; }
    // The record's revision when a `conflict` was raised; 0 otherwise.
    qint64 currentRevision() const noexcept { return m_currentRevision; }

private:
    VoiceTalkError(Kind kind, QString description, qint64 currentRevision)
        : Error(std::move(description)), m_kind(kind), m_currentRevision(currentRevision) {}

    Kind m_kind;
    qint64 m_currentRevision;
};

} // namespace vellora
