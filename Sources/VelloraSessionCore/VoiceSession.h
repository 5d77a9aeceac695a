#pragma once

#include "VelloraSupport/RawValue.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace vellora {

enum class VoiceSessionMode { record, talk };
enum class VoiceExecution { local, cloud };
enum class VoiceCaptureState { preparing, capturing, paused, inputClosed, interrupted, cancelled };

template <>
struct RawValues<VoiceSessionMode> {
    static constexpr std::pair<VoiceSessionMode, const char*> cases[] = {
        {VoiceSessionMode::record, "record"},
        {VoiceSessionMode::talk, "talk"},
    };
};

template <>
struct RawValues<VoiceExecution> {
    static constexpr std::pair<VoiceExecution, const char*> cases[] = {
        {VoiceExecution::local, "local"},
        {VoiceExecution::cloud, "cloud"},
    };
};

template <>
struct RawValues<VoiceCaptureState> {
    static constexpr std::pair<VoiceCaptureState, const char*> cases[] = {
        {VoiceCaptureState::preparing, "preparing"},     {VoiceCaptureState::capturing, "capturing"},
        {VoiceCaptureState::paused, "paused"},           {VoiceCaptureState::inputClosed, "inputClosed"},
        {VoiceCaptureState::interrupted, "interrupted"}, {VoiceCaptureState::cancelled, "cancelled"},
    };
};

// Whether the journal may move a session's capture from `from` to `to`.
// A move to the same state is never allowed; inputClosed and cancelled are
// final.
bool allows(VoiceCaptureState from, VoiceCaptureState to) noexcept;

// The note a session was saved into.
struct VoiceNoteReceipt {
    QString noteID;
    qint64 noteRevision = 0;
    qint64 finalItemCount = 0;

    QJsonObject toJson() const;
    static VoiceNoteReceipt fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceNoteReceipt& a, const VoiceNoteReceipt& b);
};

// One local recording or conversation. The first six fields never change
// after creation; the journal changes the other four.
struct VoiceSession {
    qint64 schemaVersion = 1;
    QString id;
    VoiceSessionMode mode = VoiceSessionMode::record;
    VoiceExecution execution = VoiceExecution::local;
    QString instructionRevision;
    QString createdAt;
    QString updatedAt;
    qint64 revision = 1;
    VoiceCaptureState capture = VoiceCaptureState::preparing;
    std::optional<VoiceNoteReceipt> noteReceipt;

    // A new session: schema version 1, revision 1, preparing, updatedAt equal
    // to createdAt, no receipt.
    static VoiceSession create(QString id, VoiceSessionMode mode, VoiceExecution execution, QString instructionRevision,
                               QString createdAt);

    // True while the capture input was never closed, so that its audio may
    // need recovery.
    bool needsCaptureRecovery() const noexcept;

    QJsonObject toJson() const;
    // Throws DecodingError. The schema version is read as is; the journal
    // refuses versions other than 1.
    static VoiceSession fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceSession& a, const VoiceSession& b);
};

} // namespace vellora
