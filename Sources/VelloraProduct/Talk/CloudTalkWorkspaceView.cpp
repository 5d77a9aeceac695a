/*
 * Gathers the engine's state into a snapshot, has WorkspaceTalkPresentation turn it into the maps
 * of a button and a side panel, and fills the timeline with lines and changes. A fixed state in
 * the window's fixture, when there is one, replaces the lines, the changes and part of the
 * snapshot; the other fields still come from the engine. The followed signals lead to refresh(),
 * which updates the timeline before it emits changed(). Apart from addCredits(), the user's
 * actions do nothing without a notes model.
 */
#include "VelloraProduct/Talk/CloudTalkWorkspaceView.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"
#include "VelloraProduct/Window/NotesWindowView.h"
#include "VelloraProduct/qml/Window/NotesWindowCommand.h"

namespace vellora {

CloudTalkWorkspaceView::CloudTalkWorkspaceView(QObject* parent) : WindowView(parent) {}

CloudTalkWorkspaceView::~CloudTalkWorkspaceView() = default;

void CloudTalkWorkspaceView::attach() {
    if (NotesModel* model = notes()) {
        // The engine's state, the note and section the context names and the
        // account the Talk availability follows. The engine does not announce
        // the end of its continuation task; the library's other changes
        // (search, notes) redraw the panel too, so that a finished one shows.
        follow(&model->cloudTalk(), &CloudTalkModel::changed, &CloudTalkWorkspaceView::refresh);
        for (auto change :
             {&NotesModel::draftsChanged, &NotesModel::selectionChanged, &NotesModel::sectionChanged, &NotesModel::searchChanged,
              &NotesModel::notesChanged, &NotesModel::accountStateChanged, &NotesModel::billingChanged})
            follow(model, change, &CloudTalkWorkspaceView::refresh);
    }
    refresh();
}

void CloudTalkWorkspaceView::refresh() {
    if (notes()) {
        const bool live = snapshot().phase == CloudTalkModel::Phase::live;
        // The phase is taken from the snapshot, so a fixed state decides it too. The second flag
        // is off for a fixed state, whose changes undo() refuses.
        m_timeline.setEntries(CloudTalkModel::timeline(lines(), changes()), {live, forced() == nullptr, true});
    }
    // Emitted without a model as well, so that readers see the empty snapshot; the timeline then
    // keeps its last entries.
    Q_EMIT changed();
}

const NotesWindowFixture::Talk* CloudTalkWorkspaceView::forced() const {
    // Null when there is no window or its fixture sets no talk; the other methods take null to
    // mean that the engine is to be read.
    return m_window && m_window->fixture().talk ? &*m_window->fixture().talk : nullptr;
}

// A fixed state's turns become lines: the speaker, the text as shown.
std::vector<TalkLine> CloudTalkWorkspaceView::lines() const {
    const NotesWindowFixture::Talk* talk = forced();
    // Without a fixed state this needs a notes model, as does changes(); refresh() and snapshot()
    // test for one before they call either.
    if (!talk) return notes()->cloudTalk().lines();
    return talk->lines();
}

const std::vector<TalkChange>& CloudTalkWorkspaceView::changes() const {
    const NotesWindowFixture::Talk* talk = forced();
    return talk ? talk->changes : notes()->cloudTalk().changes();
}

WorkspaceTalkSnapshot CloudTalkWorkspaceView::snapshot() const {
    WorkspaceTalkSnapshot s;
    NotesModel* model = notes();
    if (!model) return s;
    const CloudTalkModel& talk = model->cloudTalk();
    s.phase = talk.phase();
    s.status = talk.status();
    s.timer = talk.timerText();
    s.level = talk.level();
    s.muted = talk.muted();
    s.changingMute = talk.changingMute();
    s.canResume = talk.canResumeConversation();
    const std::vector<TalkLine> shown = lines();
    s.lineCount = int(shown.size());
    // Lets a reader notice a last line that grows in place: from "Hel" to "Hello" this goes from 3
    // to 5 while lineCount stays the same.
    s.lastLineLength = shown.empty() ? 0 : int(shown.back().text.size());
    s.changeCount = int(changes().size());
    s.reconnecting = talk.reconnecting();
    s.continuationNotice = talk.continuationNotice();
    s.expiryWarning = talk.expiryWarning();
    s.renewalProblem = talk.renewalProblem();
    s.minutesLeft = talk.minutesLeft();
    s.settlementSummary = talk.settlementSummary();
    s.pendingReceipt = talk.pendingReceipt();
    // Only these five fields are overridden. The line and change counts above already follow the
    // fixed state through lines() and changes(), while notices, resume and receipt stay the
    // engine's.
    if (const NotesWindowFixture::Talk* fixed = forced()) {
        s.phase = fixed->phase;
        s.timer = fixed->timer;
        s.status = fixed->status;
        s.level = fixed->level;
        s.muted = fixed->muted;
    }
    return s;
}

QVariantMap CloudTalkWorkspaceView::button() const { return WorkspaceTalkPresentation::button(snapshot()).toMap(); }

QVariantMap CloudTalkWorkspaceView::panel() const { return WorkspaceTalkPresentation::panel(snapshot()).toMap(); }

QString CloudTalkWorkspaceView::context() const {
    NotesModel* model = notes();
    if (!model) return {};
    const std::optional<NoteDraft> draft = model->currentDraft();
    // A draft with an empty title is still passed as a title; only the lack of a draft gives
    // nullopt and lets the section name the context.
    return WorkspaceTalkPresentation::context(draft ? std::optional<QString>(draft->title) : std::nullopt, model->section());
}

void CloudTalkWorkspaceView::pressButton() {
    NotesModel* model = notes();
    if (!model) return;
    // Outside connecting, live and finalizing the press starts a conversation. During them it only
    // shows or hides the panel, and the conversation goes on.
    if (!snapshot().busy()) {
        model->startTalkInWorkspace();
        return;
    }
    model->setTalkUsesWorkspace(true);
    model->setTalkWorkspaceVisible(!model->talkWorkspaceVisible());
}

void CloudTalkWorkspaceView::start() {
    if (NotesModel* model = notes()) model->startTalkInWorkspace();
}

void CloudTalkWorkspaceView::stop() {
    if (NotesModel* model = notes()) model->cloudTalk().stop();
}

void CloudTalkWorkspaceView::toggleMute() {
    if (NotesModel* model = notes()) {
        CloudTalkModel& talk = model->cloudTalk();
        talk.setMuted(!talk.muted());
    }
}

void CloudTalkWorkspaceView::hide() {
    if (NotesModel* model = notes()) model->setTalkWorkspaceVisible(false);
}

void CloudTalkWorkspaceView::addCredits() { NotificationCenter::defaultCenter().post(NotesWindowCommand::showAddCredits); }

void CloudTalkWorkspaceView::openNote(const QString& id) {
    NotesModel* model = notes();
    if (!model) return;
    // An id that is not in the list changes nothing: the section, search and selection stay as
    // they are.
    for (const notes::Note& listed : model->notes()) {
        if (listed.id != id) continue;
        // A copy: the page changes below may replace the list.
        const notes::Note note = listed;
        // A deleted note is opened in the trash. Section and search are set before the selection,
        // so that the note is picked in a list that is not narrowed by an old search.
        model->setSection(note.isDeleted() ? QStringLiteral("trash") : QStringLiteral("notes"));
        model->setSearch(QString());
        model->select(note);
        return;
    }
}

void CloudTalkWorkspaceView::undo(const QString& changeID) {
    NotesModel* model = notes();
    if (!model || forced()) return;
    CloudTalkModel& engine = model->cloudTalk();
    for (const TalkChange& change : engine.changes())
        if (change.id == changeID) {
            // The loop must end here, as undoing may alter the list it walks.
            engine.undo(change);
            return;
        }
}

} // namespace vellora
