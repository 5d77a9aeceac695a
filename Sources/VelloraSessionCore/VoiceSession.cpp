/*
 * Defines which capture moves are legal and how a session and its note receipt are created, stored
 * as JSON and compared. allows() only answers whether a move is permitted; it changes nothing, and
 * neither assignment to the public fields nor fromJson() consults it. Code that changes capture
 * therefore has to ask first.
 */
#include "VelloraSessionCore/VoiceSession.h"

#include "VelloraSessionCore/VoiceText.h"

namespace vellora {

// Read each case as the list of states reachable in one step. A session in preparing cannot go
// straight to paused or inputClosed; it has to pass through capturing, or through interrupted in
// the case of inputClosed.
bool allows(VoiceCaptureState from, VoiceCaptureState to) noexcept {
    using S = VoiceCaptureState;
    switch (from) {
    case S::preparing:
        return to == S::capturing || to == S::interrupted || to == S::cancelled;
    case S::capturing:
        return to == S::paused || to == S::inputClosed || to == S::interrupted || to == S::cancelled;
    case S::paused:
        return to == S::capturing || to == S::inputClosed || to == S::interrupted || to == S::cancelled;
    case S::interrupted:
        // An interrupted capture can resume or be closed, but not become paused directly: it goes
        // back to capturing first.
        return to == S::capturing || to == S::inputClosed || to == S::cancelled;
    case S::inputClosed:
    case S::cancelled:
        return false;
    }
    // Reached only by a value outside the enumeration, such as one made by a cast; it is refused.
    // Leaving out a default case lets the compiler warn when a new state is not handled above.
    return false;
}

QJsonObject VoiceNoteReceipt::toJson() const {
    return QJsonObject{
        {QStringLiteral("noteID"), noteID},
        {QStringLiteral("noteRevision"), noteRevision},
        {QStringLiteral("finalItemCount"), finalItemCount},
    };
}

VoiceNoteReceipt VoiceNoteReceipt::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceNoteReceipt"));
    // The values fill the members by position, so their order must match the declaration. The last
    // two are both integers, and swapping them would compile without complaint.
    return VoiceNoteReceipt{
        record::string(o, QStringLiteral("noteID")),
        record::integer(o, QStringLiteral("noteRevision")),
        record::integer(o, QStringLiteral("finalItemCount")),
    };
}

bool operator==(const VoiceNoteReceipt& a, const VoiceNoteReceipt& b) {
    return voicerecord::same(a.noteID, b.noteID) && a.noteRevision == b.noteRevision && a.finalItemCount == b.finalItemCount;
}

// Schema version, revision, capture state and the empty receipt come from the member initializers
// in the struct, so changing those defaults changes new sessions too.
VoiceSession VoiceSession::create(QString id, VoiceSessionMode mode, VoiceExecution execution, QString instructionRevision,
                                  QString createdAt) {
    VoiceSession session;
    session.id = std::move(id);
    session.mode = mode;
    session.execution = execution;
    session.instructionRevision = std::move(instructionRevision);
    session.createdAt = std::move(createdAt);
    // Copies from the member because the createdAt parameter has already been moved from.
    session.updatedAt = session.createdAt;
    return session;
}

// An interrupted session gives false, although allows() can still lead it back to capturing.
bool VoiceSession::needsCaptureRecovery() const noexcept {
    switch (capture) {
    case VoiceCaptureState::preparing:
    case VoiceCaptureState::capturing:
    case VoiceCaptureState::paused:
        return true;
    case VoiceCaptureState::inputClosed:
    case VoiceCaptureState::interrupted:
    case VoiceCaptureState::cancelled:
        return false;
    }
    return false;
}

QJsonObject VoiceSession::toJson() const {
    QJsonObject o{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("id"), id},
        {QStringLiteral("mode"), rawValue(mode)},
        {QStringLiteral("execution"), rawValue(execution)},
        {QStringLiteral("instructionRevision"), instructionRevision},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("updatedAt"), updatedAt},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("capture"), rawValue(capture)},
    };
    // Written only once a receipt exists; the reader leaves the optional empty when the key is
    // absent.
    if (noteReceipt) o.insert(QStringLiteral("noteReceipt"), noteReceipt->toJson());
    return o;
}

VoiceSession VoiceSession::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceSession"));
    VoiceSession session;
    session.schemaVersion = record::integer(o, QStringLiteral("schemaVersion"));
    session.id = record::string(o, QStringLiteral("id"));
    session.mode = record::enumeration<VoiceSessionMode>(o, QStringLiteral("mode"));
    session.execution = record::enumeration<VoiceExecution>(o, QStringLiteral("execution"));
    session.instructionRevision = record::string(o, QStringLiteral("instructionRevision"));
    session.createdAt = record::string(o, QStringLiteral("createdAt"));
    session.updatedAt = record::string(o, QStringLiteral("updatedAt"));
    session.revision = record::integer(o, QStringLiteral("revision"));
    session.capture = record::enumeration<VoiceCaptureState>(o, QStringLiteral("capture"));
    if (const auto receipt = record::optionalObject(o, QStringLiteral("noteReceipt")))
        session.noteReceipt = VoiceNoteReceipt::fromJson(*receipt);
    return session;
}

bool operator==(const VoiceSession& a, const VoiceSession& b) {
    using voicerecord::same;
    // Revision and updatedAt take part, so two snapshots of one session taken before and after a
    // journal change that raises the revision are unequal.
    return a.schemaVersion == b.schemaVersion && same(a.id, b.id) && a.mode == b.mode && a.execution == b.execution
           && same(a.instructionRevision, b.instructionRevision) && same(a.createdAt, b.createdAt)
           && same(a.updatedAt, b.updatedAt) && a.revision == b.revision && a.capture == b.capture
           && same(a.noteReceipt, b.noteReceipt);
}

} // namespace vellora
