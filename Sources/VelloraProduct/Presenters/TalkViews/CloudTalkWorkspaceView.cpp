/*
 * Presents the cloud conversation to the workspace's Talk button and side panel, and carries their
 * actions to the notes model, its engine and its navigation. Signals from the engine, drafts,
 * navigation and account all lead to `refresh`, which updates the timeline and then emits
 * `changed`. The button and panel faces are each computed from a new `snapshot`. The window may
 * pin a fixed Talk state: what is shown then comes from it, and `undo` is refused.
 */
#include "VelloraProduct/Presenters/TalkViews/CloudTalkWorkspaceView.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/LibraryDrafts.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

namespace vellora {

CloudTalkWorkspaceView::CloudTalkWorkspaceView(QObject* parent) : WindowView(parent) {}

CloudTalkWorkspaceView::~CloudTalkWorkspaceView() = default;

void CloudTalkWorkspaceView::attach() {
    if (NotesHost* model = notes()) {
        // The engine's state, the note and section the context names and the
        // account the Talk availability follows.
        follow(&model->cloudTalk(), &CloudTalkModel::changed, &CloudTalkWorkspaceView::refresh);
        follow(&model->library(), &LibraryDrafts::draftsChanged, &CloudTalkWorkspaceView::refresh);
        // The two signals share one type, which lets a single loop follow both; the account's pair
        // below works the same way.
        for (auto change : {&WorkspaceNavigation::selectionChanged, &WorkspaceNavigation::sectionChanged})
            follow(&model->navigation(), change, &CloudTalkWorkspaceView::refresh);
        for (auto change : {&AccountState::stateChanged, &AccountState::billingChanged})
            follow(&model->account(), change, &CloudTalkWorkspaceView::refresh);
    }
    // Runs without a notes model too, so that the faces fall back to their empty form.
    refresh();
}

void CloudTalkWorkspaceView::refresh() {
    if (notes()) {
        // The timeline is brought up to date before `changed` goes out, so handlers of that signal
        // find its entries already current.
        const bool live = snapshot().phase == CloudTalkModel::Phase::live;
        const ShownTalk shown = m_window->shown().talk();
        m_timeline.setEntries(shown.timeline(), {live, !shown.pinned(), true});
    }
    Q_EMIT changed();
}

// Null when no state is pinned or the view has no window; `fixed` and `undo` rest on this.
const NotesWindowFixture::Talk* CloudTalkWorkspaceView::forced() const {
    return m_window ? m_window->shown().talk().pinned() : nullptr;
}

// Mixes two origins: values taken from `shown` follow a pinned state, while those from `talk` are
// the engine's own even then. Without a notes model the default snapshot is returned.
WorkspaceTalkSnapshot CloudTalkWorkspaceView::snapshot() const {
    WorkspaceTalkSnapshot s;
    NotesHost* model = notes();
    if (!model) return s;
    const CloudTalkModel& talk = model->cloudTalk();
    const ShownTalk shown = m_window->shown().talk();
    s.phase = shown.phase();
    s.status = shown.status();
    s.timer = shown.timer();
    s.level = shown.level();
    s.muted = shown.muted();
    s.changingMute = talk.changingMute();
    s.canResume = talk.canResumeConversation();
    const std::vector<TalkLine> lines = shown.lines();
    s.lineCount = int(lines.size());
    // `back` must not be called on an empty vector, hence the test. With two lines, the last being
    // "Hello", the count is 2 and the length 5, so text growing within the last line alters the
    // snapshot even though the count stays the same.
    s.lastLineLength = lines.empty() ? 0 : int(lines.back().text.size());
    s.changeCount = int(shown.changes().size());
    s.reconnecting = talk.reconnecting();
    s.continuationNotice = talk.continuationNotice();
    s.expiryWarning = talk.expiryWarning();
    s.renewalProblem = talk.renewalProblem();
    s.minutesLeft = talk.minutesLeft();
    s.settlementSummary = talk.settlementSummary();
    s.pendingReceipt = talk.pendingReceipt();
    // Both flags rest on the engine's state, which says nothing about a pinned one, so they keep
    // their defaults there. A failed phase counts as a failed start only if the conversation never
    // began; failing after that leaves `startFailed` false.
    if (!shown.pinned()) {
        s.startFailed = s.phase == CloudTalkModel::Phase::failed && !talk.state().began;
        s.refusedForCredits = talk.state().refusedForCredits;
    }
    return s;
}

WorkspaceTalkButtonFace CloudTalkWorkspaceView::button() const { return WorkspaceTalkPresentation::button(snapshot()); }

WorkspaceTalkPanelFace CloudTalkWorkspaceView::panel() const { return WorkspaceTalkPresentation::panel(snapshot()); }

QString CloudTalkWorkspaceView::context() const {
    NotesHost* model = notes();
    if (!model) return {};
    const std::optional<NoteDraft> draft = model->currentDraft();
    // No open draft is passed on as nullopt, which keeps it distinct from a draft whose title is
    // empty.
    return WorkspaceTalkPresentation::context(draft ? std::optional<QString>(draft->title) : std::nullopt,
                                              model->navigation().section());
}

void CloudTalkWorkspaceView::pressButton() {
    NotesHost* model = notes();
    if (!model) return;
    // Only an idle press starts Talk. While busy, presses flip the panel: visible becomes hidden,
    // and the next press shows it again, with the conversation left running.
    if (!snapshot().busy()) {
        model->startTalkInWorkspace();
        return;
    }
    model->navigation().setTalkUsesWorkspace(true);
    model->navigation().setTalkWorkspaceVisible(!model->navigation().talkWorkspaceVisible());
}

void CloudTalkWorkspaceView::start() {
    if (NotesHost* model = notes()) model->startTalkInWorkspace();
}

void CloudTalkWorkspaceView::stop() {
    if (NotesHost* model = notes()) model->cloudTalk().stop();
}

void CloudTalkWorkspaceView::toggleMute() {
    if (NotesHost* model = notes()) {
        CloudTalkModel& talk = model->cloudTalk();
        // Negates the engine's own flag, not the snapshot's, which a pinned state may override.
        talk.setMuted(!talk.muted());
    }
}

void CloudTalkWorkspaceView::hide() {
    if (NotesHost* model = notes()) model->navigation().setTalkWorkspaceVisible(false);
}

// Posted as a window command, so it needs no notes model.
void CloudTalkWorkspaceView::addCredits() { NotificationCenter::defaultCenter().post(NotesWindowCommand::showAddCredits); }

// Looks the id up in the model's current notes and does nothing if it is not listed.
void CloudTalkWorkspaceView::openNote(const QString& id) {
    NotesHost* model = notes();
    if (!model) return;
    for (const LibraryNote& listed : model->notes()) {
        if (listed.id != id) continue;
        // A copy: the page changes below may replace the list.
        const LibraryNote note = listed;
        // The section is changed before the note is selected, and a deleted note is opened in the
        // trash, where it is listed.
        model->navigation().show(note.isDeleted() ? QStringLiteral("trash") : QStringLiteral("notes"),
                                 {.selection = false, .sessionDetail = false, .search = true});
        model->select(note);
        return;
    }
}

void CloudTalkWorkspaceView::undo(const QString& changeID) {
    NotesHost* model = notes();
    // The changes shown under a pinned state need not be the engine's, so their ids are not passed
    // to it.
    if (!model || forced()) return;
    (void)model->cloudTalk().undoChange(changeID);
}

} // namespace vellora
