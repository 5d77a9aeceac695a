/*
 * Turns the selected note's current draft into the values the editor page binds to, and passes the
 * page's actions on to the notes host. The draft is read afresh by each getter that needs it, and
 * attach joins the host's signals into the single changed signal that makes bindings read again.
 * Badge and banner rules are left to EditorSaveState, which is handed the draft and whether a
 * sign-in is needed. Without a host, reads fall back to defaults with editing locked, and actions
 * do nothing.
 */
#include "VelloraProduct/Presenters/Library/EditorPageState.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraPlatform/SystemLanguageModel.h"
#include "VelloraProduct/Presenters/Library/EditorSaveState.h"
#include "VelloraProduct/Presenters/Library/EditorTextSize.h"
#include "VelloraProduct/Presenters/Library/TitleLine.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/LibraryDrafts.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

namespace vellora {

EditorPageState::EditorPageState(QObject* parent) : NotesView(parent) {
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
        // hasDraft is tested as well because readOnly is false when a host is there but no note is
        // selected and no label work runs.
        if (name == NotesWindowCommand::editNewNote && hasDraft() && !readOnly()) Q_EMIT bodyFocusWanted();
    });
}

// Every source ends in the same changed signal, so one change anywhere makes the page read all its
// notifying properties again. A value taken from a source not followed here would go stale on
// screen.
void EditorPageState::attach() {
    if (m_notes) {
        for (auto signal : {&LibraryDrafts::draftsChanged, &LibraryDrafts::noteActionsChanged})
            follow(&m_notes->library(), signal, &EditorPageState::changed);
        follow(&m_notes->navigation(), &WorkspaceNavigation::selectionChanged, &EditorPageState::changed);
        follow(&m_notes->navigation(), &WorkspaceNavigation::sectionChanged, &EditorPageState::changed);
        for (auto signal : {&AccountState::isLocalChanged, &AccountState::needsSignInChanged})
            follow(&m_notes->account(), signal, &EditorPageState::changed);
        follow(m_notes.data(), &NotesHost::labelBusyChanged, &EditorPageState::changed);
        follow(m_notes.data(), &NotesHost::noticeChanged, &EditorPageState::changed);
    }
    // Sent without a host too, so that bindings drop the values of the former one.
    Q_EMIT changed();
}

namespace {
std::optional<NoteDraft> draftOf(const NotesHost* notes) { return notes ? notes->currentDraft() : std::nullopt; }
// The model refuses every cloud save until the account signs in again.
bool signInNeeded(const NotesHost* notes) { return notes && !notes->isLocal() && notes->needsSignIn(); }
} // namespace

bool EditorPageState::hasDraft() const { return draftOf(m_notes).has_value(); }
QString EditorPageState::noteID() const { return m_notes ? m_notes->navigation().selectionText() : QString(); }
QString EditorPageState::title() const {
    const auto draft = draftOf(m_notes);
    return draft ? titleLine(draft->title) : QString();
}
QString EditorPageState::body() const {
    const auto draft = draftOf(m_notes);
    return draft ? draft->body : QString();
}
QString EditorPageState::labelsText() const {
    const auto draft = draftOf(m_notes);
    return draft ? draft->labelsText : QString();
}
bool EditorPageState::inTrash() const {
    const auto draft = draftOf(m_notes);
    return draft && draft->base.deletedAt.has_value();
}
bool EditorPageState::pinned() const {
    const auto draft = draftOf(m_notes);
    return draft && draft->base.pinned;
}
// Locked for a note in Trash, while an action on this very note is listed in noteActions, or while
// label work runs, which locks whichever note is open.
bool EditorPageState::readOnly() const {
    if (!m_notes) return true;
    return inTrash() || m_notes->noteActions().contains(noteID()) || m_notes->labelBusy();
}
QString EditorPageState::backTitle() const {
    if (!m_notes) return QStringLiteral("Notes");
    const QString& section = m_notes->navigation().section();
    if (section == QLatin1String("trash")) return QStringLiteral("Trash");
    // Drops the six characters of "label:", so "label:Work" gives "Work".
    if (section.startsWith(QLatin1String("label:"))) return section.mid(6);
    return QStringLiteral("Notes");
}
EditorBadgeFace EditorPageState::badge() const {
    const auto draft = draftOf(m_notes);
    // An empty face has an empty kind, which is how the page tells "no draft" from a real state.
    if (!draft) return {};
    const auto badge = EditorSaveState::badge(*draft, QDateTime::currentDateTimeUtc(), signInNeeded(m_notes));
    return {EditorSaveState::kindName(badge.kind), badge.text, badge.symbol};
}
bool EditorPageState::showsSaveNow() const {
    const auto draft = draftOf(m_notes);
    return draft && EditorSaveState::showsSaveNow(*draft, signInNeeded(m_notes));
}
QList<EditorSaveState::Banner> EditorPageState::banners() const {
    const auto draft = draftOf(m_notes);
    if (!draft) return {};
    auto banners = EditorSaveState::banners(*draft, signInNeeded(m_notes));
    // The model's sentence shows on the note it belongs to: a note action
    // started here must never end unsaid, nor tell over another note.
    const auto& notice = m_notes->notice();
    // The draft's own banners are passed along so that a sentence one of them already tells can be
    // left out. The message goes in front of them, so it is read first.
    if (notice && notice->place == NoticePlace::note(noteID()))
        if (auto message = EditorSaveState::messageBanner(notice->sentence, notice->failedAction, noteID(), banners))
            banners.insert(banners.begin(), std::move(*message));
    return {banners.begin(), banners.end()};
}
double EditorPageState::bodySize() const {
    if (!m_notes) return EditorTextSize::standard;
    return EditorTextSize::stored(m_notes->service().configuration().bundleID(), m_notes->preferences().get());
}
bool EditorPageState::showsHistory() const { return m_notes && m_notes->isLocal(); }

QString EditorPageState::assistantTitle() const {
    return assistantAvailable() ? QStringLiteral("Writing Assistant")
                                : QStringLiteral("Writing Assistant is not available on this system");
}
bool EditorPageState::assistantAvailable() const {
    // Asked once per process and then kept, which fits the CONSTANT properties: a later change in
    // availability shows only after a restart.
    static const bool available =
        SystemLanguageModel::platformDefault()->availability() == SystemLanguageModel::Availability::available;
    return available;
}

void EditorPageState::edit(NoteField::Value field, const QString& value) {
    // A title passes through titleLine here and again in title(), so a pasted line break neither
    // reaches the model nor shows from a stored draft. The body goes on unchanged.
    if (m_notes) m_notes->edit(field, field == NoteField::Title ? titleLine(value) : value);
}

QString EditorPageState::oneLine(const QString& text) { return titleLine(text); }

bool EditorPageState::titleFocused() {
    const QString id = noteID();
    if (id.isEmpty() || id == m_titleFocusedFor) return false;
    // Recorded before the title is looked at, so a note that had another title at its first focus
    // is not selected when focus returns after a rename to "Untitled".
    m_titleFocusedFor = id;
    return title() == QLatin1String("Untitled");
}

void EditorPageState::back() {
    if (m_notes) m_notes->navigation().setSelection(std::nullopt);
}

void EditorPageState::saveNow() {
    // Host and id are parameters, not captures: a coroutine copies its parameters into its own
    // frame, while captures would die with this temporary lambda at the first suspension. The id
    // is fixed at the call, so selecting another note meanwhile does not change which one is
    // saved.
    [](QPointer<NotesHost> model, QString id) -> QCoro::Task<> {
        if (model) co_await model->save(id);
    }(m_notes, noteID());
}

void EditorPageState::bannerAction(EditorSaveState::Banner::Action action) {
    if (!m_notes) return;
    using Action = EditorSaveState::Banner::Action;
    switch (action) {
    case Action::message:
        break;
    case Action::restore:
        trashOrRestore();
        break;
    case Action::review:
        // Only names the note whose conflict is to be reviewed; the draft itself is not touched
        // here.
        m_notes->library().setConflictID(noteID());
        break;
    case Action::retry:
        saveNow();
        break;
    case Action::signIn:
        NotificationCenter::defaultCenter().post(NotesWindowCommand::showSignIn);
        break;
    case Action::retryNewNote:
        [](QPointer<NotesHost> model) -> QCoro::Task<> {
            if (model) co_await model->retryNewNote();
        }(m_notes);
        break;
    }
}

void EditorPageState::togglePin() {
    [](QPointer<NotesHost> model) -> QCoro::Task<> {
        if (model) co_await model->togglePin();
    }(m_notes);
}

void EditorPageState::trashOrRestore() {
    [](QPointer<NotesHost> model) -> QCoro::Task<> {
        if (model) co_await model->trashOrRestore();
    }(m_notes);
}

} // namespace vellora
