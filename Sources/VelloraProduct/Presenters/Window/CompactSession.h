#pragma once

#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"
#include "VelloraProduct/Presenters/Window/WindowMode.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace vellora {

class CloudRecordModel;
class NotesHost;

// The one summary of the running recording or conversation that the chip,
// the compact window and the window controller draw from.
struct CompactSessionState {
    enum class Kind { record, talk, cloudRecord };
    Kind kind = Kind::record;
    QString timer;
    QString status;
    double level = 0;
    bool live = false;
    bool muted = false;
    bool canStop = false;

    bool operator==(const CompactSessionState&) const = default;
};

// A snapshot of what the four voice models publish, read in one go so the
// precedence rules run over plain values.
struct VoiceReadings {
    struct Recording {
        VoiceCaptureModel::Phase phase = VoiceCaptureModel::Phase::ready;
        QString timer;
        QString status;
        LevelHistory levels;
    };
    struct CloudTalk {
        CloudTalkModel::Phase phase = CloudTalkModel::Phase::idle;
        double seconds = 0;
        QString status;
        double level = 0;
        bool muted = false;
    };
    struct LocalTalk {
        LocalTalkCoordinator::Phase phase = LocalTalkCoordinator::Phase::ready;
        QString timer;
        QString status;
        double level = 0;
        bool muted = false;
    };
    Recording recording;
    CloudTalk cloudTalk;
    LocalTalk localTalk;
    CloudRecordStage cloudRecord;

    // What the notes model's sub-models publish now.
    static VoiceReadings of(NotesHost& model);
};

namespace CompactSession {

// The summary: the fixture's samples alone when it carries one, otherwise
// the first running model of recording, cloud talk, local talk, cloud
// recording.
std::optional<CompactSessionState> summary(const VoiceReadings& readings, const NotesWindowFixture& fixture);
std::optional<CompactSessionState> summary(NotesHost& model, const NotesWindowFixture& fixture);
// The session the window mode follows: capturing exactly while stoppable.
std::optional<RunningSession> running(const std::optional<CompactSessionState>& state);
std::optional<RunningSession> running(NotesHost& model, const NotesWindowFixture& fixture = {});
bool offersControls(NotesHost& model, const NotesWindowFixture& fixture);
// "%02d:%02d" of whole minutes (not wrapped) and seconds; 3725 s is 62:05.
QString clock(double seconds);
// What the cloud recording model publishes now, as the stage the window reads.
CloudRecordStage stageOf(const CloudRecordModel& model);
// Stops the running session of that kind through its own model: the
// recording's stop, the running cloud conversation's (else the local one's),
// the cloud recording's own stop by the user.
QCoro::Task<> stop(NotesHost& model, CompactSessionState::Kind kind);

} // namespace CompactSession
} // namespace vellora
