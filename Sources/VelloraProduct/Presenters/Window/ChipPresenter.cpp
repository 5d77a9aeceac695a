/*
 * Decides when the window shows a chip for the running session, what it says, and where a click
 * leads. Both the face and the click read the session anew through ShownReadings, so no copy can
 * go stale. Any signal from the observed models is passed on as changed, which makes QML read the
 * face again.
 */
#include "VelloraProduct/Presenters/Window/ChipPresenter.h"

#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"
#include "VelloraProduct/Presenters/Window/WorkspaceRouting.h"

namespace vellora {

// The three references are kept, so their objects must outlive the presenter.
ChipPresenter::ChipPresenter(NotesModel& model, const NotesWindowFixture& fixture, NotesWindowCommand& commands)
    : m_model(model), m_fixture(fixture), m_commands(commands) {
    // The list deduces one type, so only signals with the same signature can join this loop.
    for (auto change : {&WorkspaceNavigation::sectionChanged, &WorkspaceNavigation::windowLayoutChanged,
                        &WorkspaceNavigation::selectionChanged})
        connect(&model.navigation(), change, this, &ChipPresenter::changed);
    connect(&model.account(), &AccountState::stateChanged, this, &ChipPresenter::changed);
    // The running session of any of the recording and conversation models.
    connect(&model.voice(), &VoiceCaptureModel::changed, this, &ChipPresenter::changed);
    connect(&model.talk(), &LocalTalkCoordinator::changed, this, &ChipPresenter::changed);
    connect(&model.cloudTalk(), &CloudTalkModel::changed, this, &ChipPresenter::changed);
    connect(&model.cloudRecord(), &CloudRecordModel::changed, this, &ChipPresenter::changed);
}

ChipFace ChipPresenter::face() const {
    const ShownReadings shown(m_model, m_fixture);
    const auto state = shown.session();
    // The header places it only here; the compact window always shows it.
    const bool placed =
        m_model.navigation().windowLayout().compact
        || WorkspaceRouting::showsChip(m_model.navigation().section(), m_model.navigation().selection().has_value(),
                                       m_model.isLocal(), shown.talk().pinned() != nullptr);
    // An empty face hides the chip when there is no session, it can't be stopped, or the header
    // has no place for it.
    if (!state || !state->canStop || !placed) return {};
    const bool talk = state->kind == CompactSessionState::Kind::talk;
    return {true, talk ? QStringLiteral("Talk") : QStringLiteral("Recording"), state->timer, state->live, talk};
}

void ChipPresenter::clicked() {
    // Checked again at the click, because the session may have ended since the chip was drawn.
    const auto state = ShownReadings(m_model, m_fixture).session();
    if (!state || !state->canStop) return;
    if (state->kind == CompactSessionState::Kind::talk && !m_model.isLocal()) {
        // The panel is switched to the workspace before its visibility is flipped, so the flip
        // applies to the workspace's panel.
        m_model.navigation().setTalkUsesWorkspace(true);
        m_model.navigation().setTalkWorkspaceVisible(!m_model.navigation().talkWorkspaceVisible());
        return;
    }
    // Recordings and local conversations both end up here.
    m_commands.post(NotesWindowCommand::showCapture);
}

} // namespace vellora
