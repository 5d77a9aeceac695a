/*
 * Answers what the window's views show, taking each reading from the fixture when it pins one and
 * from the notes model otherwise. The order of the checks matters where several fixture entries
 * bear on one reading: a pinned recording goes before a pinned cloud recording, and both go before
 * the models. Nothing is stored here, so each call gives the state of that moment.
 */
#include "VelloraProduct/Presenters/Window/ShownReadings.h"

#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/Window/OnboardingStore.h"
#include "VelloraProduct/Presenters/Window/TalkPanelWidth.h"

namespace vellora {

// The models are passed along with a pointer into the fixture, null when nothing is pinned; the
// pointer is good only as long as the fixture's entry stands.
ShownRecording ShownReadings::recording() const { return {m_model.voice(), m_fixture.record ? &*m_fixture.record : nullptr}; }

ShownTalk ShownReadings::talk() const { return {m_model.cloudTalk(), m_fixture.talk ? &*m_fixture.talk : nullptr}; }

std::optional<CompactSessionState> ShownReadings::session() const { return CompactSession::summary(m_model, m_fixture); }

CaptureSurface ShownReadings::captureSurface() const {
    return m_fixture.record ? CaptureSurface::record : m_model.navigation().captureSurface();
}

bool ShownReadings::cloudRecordActive() const {
    // A pinned recording rules out a cloud one, even if the model has one running.
    if (m_fixture.record) return false;
    if (m_fixture.cloudRecord) return m_fixture.cloudRecord->phase != CloudRecordStage::Phase::idle;
    // Any phase other than ready counts as active, not only recording itself.
    return m_model.cloudRecord().phase() != CloudRecordModel::Phase::ready;
}

TalkAvailability::State ShownReadings::talkAvailability() const {
    return m_fixture.talk ? TalkAvailability::State::ready : m_model.talkAvailability().state();
}

bool ShownReadings::talkAvailabilityProblem() const {
    // A pinned talk hides the model's problem, in step with talkAvailability(), which then answers
    // ready.
    return !m_fixture.talk && m_model.cloudTalk().availabilityProblem().has_value();
}

bool ShownReadings::talkHasLines() const { return !m_fixture.talk && !m_model.cloudTalk().lines().empty(); }

// Levels, transcript and preview of the turn in progress. `running` picks the source only when the
// fixture pins neither kind of recording; with no session, or one of another kind, the voice
// model's own readings are given.
ShownReadings::Turn ShownReadings::turn(const std::optional<CompactSessionState>& running) const {
    if (m_fixture.record) return {m_fixture.record->levels, m_fixture.record->transcript, m_fixture.record->preview};
    // The turn in progress is one reading, shared with the cloud record panel.
    if (m_fixture.cloudRecord)
        return {m_fixture.cloudRecord->levels, m_fixture.cloudRecord->transcript, m_fixture.cloudRecord->provisional};
    const VoiceCaptureModel& voice = m_model.voice();
    if (running && running->kind == CompactSessionState::Kind::talk)
        return {LevelHistory{running->muted ? 0.0 : running->level}, voice.transcript(), voice.preview()};
    if (running && running->kind == CompactSessionState::Kind::cloudRecord) {
        const CloudRecordModel& cloud = m_model.cloudRecord();
        return {cloud.levels(), cloud.transcript(), cloud.provisional()};
    }
    return {voice.levels(), voice.transcript(), voice.preview()};
}

AccountPresentation ShownReadings::account() const {
    if (!m_fixture.account) return m_model.accountPresentation();
    const auto& pinned = *m_fixture.account;
    AccountPresentation p;
    p.signedIn = pinned.signedIn;
    p.name = pinned.name;
    p.email = pinned.email;
    p.isPro = pinned.isPro;
    p.usage = pinned.usage;
    return p;
}

// The fixture can only turn a local library into a cloud one, never the reverse.
bool ShownReadings::isLocal() const { return m_model.isLocal() && !m_fixture.cloudLibrary; }

double ShownReadings::talkPanelWidth() const {
    if (m_fixture.talkPanelWidth) return *m_fixture.talkPanelWidth;
    return TalkPanelWidth::stored(m_model.service().configuration().bundleID(), m_model.preferences().get());
}

bool ShownReadings::onboardingUnfinished() const {
    if (m_fixture.onboarding) return true;
    // Without preferences there is nowhere to read completion from, so the guide counts as
    // finished.
    if (!m_model.preferences()) return false;
    return !OnboardingStore(m_model.service().configuration().bundleID(), *m_model.preferences()).isComplete();
}

std::optional<SessionAudioDisplay> ShownReadings::sessionAudio(std::optional<SessionAudioDisplay> read) const {
    // A pinned reading replaces even an empty `read`; otherwise the caller's value is handed back
    // as it came.
    return m_fixture.sessionAudio ? m_fixture.sessionAudio : std::move(read);
}

} // namespace vellora
