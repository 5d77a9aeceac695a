/*
 * Boils the voice models down to at most one session that the window can show, follow and stop. A
 * call takes one of two paths: a fixture with samples answers by itself, or the models are read
 * into VoiceReadings and the first running one wins. The helpers recording and cloudRecording turn
 * a phase into a state or into nothing, and serve both paths. running and offersControls are read
 * off that same state, so the window mode and the controls agree on whether a session can be
 * stopped. stop goes from a kind back to the owning model.
 */
#include "VelloraProduct/Presenters/Window/CompactSession.h"

#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"

#include <cmath>

namespace vellora {

namespace {

using Kind = CompactSessionState::Kind;
using RecordPhase = VoiceCaptureModel::Phase;
using TalkPhase = CloudTalkModel::Phase;
using LocalPhase = LocalTalkCoordinator::Phase;
using StagePhase = CloudRecordStage::Phase;

// Transcribing still counts as running, so the session stays on show after capturing ends, but it
// is then neither live nor stoppable.
std::optional<CompactSessionState> recording(RecordPhase phase, const QString& timer, const QString& status,
                                             const LevelHistory& levels) {
    if (phase != RecordPhase::preparing && phase != RecordPhase::capturing && phase != RecordPhase::transcribing)
        return std::nullopt;
    // The braces fill the state by position. The last three values are live, muted and canStop, so
    // reordering those fields would swap them without a compile error.
    return CompactSessionState{
        Kind::record, timer, status, levels.newest(), phase == RecordPhase::capturing, false, phase != RecordPhase::transcribing};
}

std::optional<CompactSessionState> cloudRecording(const CloudRecordStage& stage) {
    switch (stage.phase) {
    case StagePhase::preparing:
    case StagePhase::capturing:
    case StagePhase::uploading:
    case StagePhase::working:
        break;
    default:
        return std::nullopt;
    }
    // Uploading and working are still shown but can no longer be stopped, so running reports them
    // as not capturing.
    const bool canStop = stage.phase == StagePhase::preparing || stage.phase == StagePhase::capturing;
    return CompactSessionState{Kind::cloudRecord,
                               stage.timer,
                               stage.status,
                               stage.levels.newest(),
                               stage.phase == StagePhase::capturing,
                               false,
                               canStop};
}

// A record sample in a phase that is not running falls through to the talk sample, and that one to
// the cloud recording. A talk sample counts only while live; a connecting one gives nothing here,
// unlike a connecting model in summary.
std::optional<CompactSessionState> fromFixture(const NotesWindowFixture& fixture) {
    if (fixture.record) {
        const auto& r = *fixture.record;
        if (auto state = recording(r.phase, r.timer, r.status, r.levels)) return state;
    }
    if (fixture.talk && fixture.talk->phase == TalkPhase::live) {
        const auto& t = *fixture.talk;
        return CompactSessionState{Kind::talk, t.timer, t.status, t.level, true, t.muted, true};
    }
    if (fixture.cloudRecord) return cloudRecording(*fixture.cloudRecord);
    return std::nullopt;
}

} // namespace

namespace {

// What the summary reads of a cloud recording; the words are left out, as
// the summary is read on every change and needs none of them.
CloudRecordStage summaryStage(const CloudRecordModel& model) {
    using Phase = CloudRecordModel::Phase;
    // The phases map name to name, except that ready becomes idle. There is no default case, so a
    // phase added to the model would leave the stage's initial phase standing.
    CloudRecordStage stage;
    switch (model.phase()) {
    case Phase::ready:
        stage.phase = StagePhase::idle;
        break;
    case Phase::preparing:
        stage.phase = StagePhase::preparing;
        break;
    case Phase::capturing:
        stage.phase = StagePhase::capturing;
        break;
    case Phase::uploading:
        stage.phase = StagePhase::uploading;
        break;
    case Phase::working:
        stage.phase = StagePhase::working;
        break;
    case Phase::processing:
        stage.phase = StagePhase::processing;
        break;
    case Phase::saved:
        stage.phase = StagePhase::saved;
        break;
    case Phase::attention:
        stage.phase = StagePhase::attention;
        break;
    case Phase::cancelled:
        stage.phase = StagePhase::cancelled;
        break;
    }
    stage.timer = model.timerText();
    stage.status = model.status();
    stage.levels = model.levels();
    return stage;
}

} // namespace

// Builds on summaryStage so that the phase is mapped in one place, then adds the words and flags
// the summary skips.
CloudRecordStage CompactSession::stageOf(const CloudRecordModel& model) {
    CloudRecordStage stage = summaryStage(model);
    stage.transcript = model.transcript();
    stage.provisional = model.provisional();
    stage.notesSaved = model.notesSaved();
    stage.canStart = model.canStart();
    return stage;
}

VoiceReadings VoiceReadings::of(NotesHost& model) {
    VoiceReadings readings;
    VoiceCaptureModel& voice = model.voice();
    readings.recording = {voice.phase(), voice.timerText(), voice.status(), voice.levels()};
    CloudTalkModel& cloudTalk = model.cloudTalk();
    // Cloud talk gives its time as seconds, the others as finished text; summary formats the
    // seconds through clock.
    readings.cloudTalk = {cloudTalk.phase(), cloudTalk.seconds(), cloudTalk.status(), cloudTalk.level(), cloudTalk.muted()};
    LocalTalkCoordinator& talk = model.talk();
    readings.localTalk = {talk.phase(), talk.timerText(), talk.status(), talk.level(), talk.muted()};
    readings.cloudRecord = summaryStage(model.cloudRecord());
    return readings;
}

namespace CompactSession {

std::optional<CompactSessionState> summary(const VoiceReadings& readings, const NotesWindowFixture& fixture) {
    // A fixture with any sample shuts the models out, even when none of its samples is running and
    // the answer is nothing.
    if (fixture.record || fixture.talk || fixture.cloudRecord) return fromFixture(fixture);
    const auto& r = readings.recording;
    if (auto state = recording(r.phase, r.timer, r.status, r.levels)) return state;
    const auto& c = readings.cloudTalk;
    // A conversation that is still connecting can already be stopped, but is not live yet.
    if (c.phase == TalkPhase::connecting || c.phase == TalkPhase::live)
        return CompactSessionState{Kind::talk, clock(c.seconds), c.status, c.level, c.phase == TalkPhase::live, c.muted, true};
    const auto& l = readings.localTalk;
    if (l.phase == LocalPhase::preparing || l.phase == LocalPhase::listening || l.phase == LocalPhase::stopping)
        return CompactSessionState{
            // While stopping, the conversation stays on show and only loses its stop control.
            Kind::talk, l.timer, l.status, l.level, l.phase == LocalPhase::listening, l.muted, l.phase != LocalPhase::stopping};
    return cloudRecording(readings.cloudRecord);
}

std::optional<CompactSessionState> summary(NotesHost& model, const NotesWindowFixture& fixture) {
    // Tested here as well, so that a window with fixture samples does not read the models at all.
    if (fixture.record || fixture.talk || fixture.cloudRecord) return fromFixture(fixture);
    return summary(VoiceReadings::of(model), fixture);
}

// Both recording kinds become CaptureKind::record. A session past stopping, such as one
// transcribing, gives a value with capturing false, which differs from no session:
// NotesWindowController::refresh tells by this when a session has ended.
std::optional<RunningSession> running(const std::optional<CompactSessionState>& state) {
    if (!state) return std::nullopt;
    return RunningSession{state->kind == Kind::talk ? CaptureKind::talk : CaptureKind::record, state->canStop};
}

std::optional<RunningSession> running(NotesHost& model, const NotesWindowFixture& fixture) {
    return running(summary(model, fixture));
}

bool offersControls(NotesHost& model, const NotesWindowFixture& fixture) {
    const auto state = summary(model, fixture);
    return state && state->canStop;
}

QString clock(double seconds) {
    // The fraction is cut, not rounded: 59.9 gives 59 s. NaN, infinite and negative readings give
    // 0; the test comes before the cast, as converting NaN or infinity to an integer is undefined.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
    return elapsedTimerText(whole);
}

// The two recording kinds stay apart here, unlike in running, since each is stopped through a
// different model. The task finishes when the model's own stop does.
QCoro::Task<> stop(NotesHost& model, CompactSessionState::Kind kind) {
    switch (kind) {
    case Kind::record:
        co_await model.voice().stop();
        break;
    case Kind::talk:
        // As in the summary, a running cloud conversation comes before one on
        // this computer.
        if (model.cloudTalk().isRunning())
            co_await model.cloudTalk().stop();
        else
            co_await model.talk().stop(false);
        break;
    case Kind::cloudRecord:
        co_await model.cloudRecord().stop(false, false, std::nullopt);
        break;
    }
}

} // namespace CompactSession
} // namespace vellora
