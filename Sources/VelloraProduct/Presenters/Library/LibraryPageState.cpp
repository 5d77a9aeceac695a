/*
 * Turns the state of the attached NotesHost into what a library page displays (title, search text,
 * rows, banner, empty state) and passes the page's actions back to that host. The getters read the
 * host or the row model when they are called, and the single `changed` signal tells a view to read
 * them again. attach() makes the row model and the connections, so it has to run again whenever
 * the host is another one. Without a host the getters give empty or false values and the actions
 * do nothing.
 */
#include "VelloraProduct/Presenters/Library/LibraryPageState.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/LibraryDrafts.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Presenters/Library/EditorSaveState.h"
#include "VelloraProduct/Presenters/Window/NewNoteToEdit.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

namespace vellora {

namespace {
const QString labelPrefix = QStringLiteral("label:");

// "label:work" reads "work"; a section that is neither the trash nor a label reads "Notes".
QString sectionTitle(const QString& section) {
    if (section == QLatin1String("trash")) return QStringLiteral("Trash");
    if (section.startsWith(labelPrefix)) return section.mid(labelPrefix.size());
    return QStringLiteral("Notes");
}
} // namespace

LibraryPageState::LibraryPageState(QObject* parent) : NotesView(parent) {}
LibraryPageState::~LibraryPageState() = default;

// Runs with or without a host. Without one the list stays null after the move, and the closing
// `changed` still makes the view read the empty values. The former list is destroyed on return,
// after that signal.
void LibraryPageState::attach() {
    // Kept until the view has let go of it for the new list.
    const std::unique_ptr<LibraryListModel> former = std::move(m_list);
    if (m_notes) {
        m_list = std::make_unique<LibraryListModel>(*m_notes);
        connect(m_list.get(), &QAbstractItemModel::modelReset, this, &LibraryPageState::changed);
        // One note's change may empty the list or fill an empty one: the
        // page then shows the empty state, or the list, instead.
        connect(m_list.get(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            // The count already includes the new rows, so equality means the list was empty
            // before: 3 rows into none gives 3 and is told, 3 rows into 5 gives 8 and is not.
            if (last - first + 1 == m_list->rowCount()) Q_EMIT changed();
        });
        connect(m_list.get(), &QAbstractItemModel::rowsRemoved, this, [this] {
            if (m_list->rowCount() == 0) Q_EMIT changed();
        });
        // The banner, the subtitle and the enabled states depend on these, and can change while no
        // row does.
        for (auto signal :
             {&NotesHost::noticeChanged, &NotesHost::busyChanged, &NotesHost::loadingChanged, &NotesHost::accountBusyChanged})
            follow(m_notes.data(), signal, &LibraryPageState::changed);
        for (auto signal : {&WorkspaceNavigation::sectionChanged, &WorkspaceNavigation::searchChanged})
            follow(&m_notes->navigation(), signal, &LibraryPageState::changed);
        follow(&m_notes->library(), &LibraryDrafts::notesChanged, &LibraryPageState::changed);
        for (auto signal : {&AccountState::needsSignInChanged, &AccountState::stateChanged})
            follow(&m_notes->account(), signal, &LibraryPageState::changed);
    }
    Q_EMIT changed();
}

QString LibraryPageState::title() const { return m_notes ? sectionTitle(m_notes->navigation().section()) : QString(); }
QString LibraryPageState::subtitle() const {
    return m_notes && m_notes->loading() ? QStringLiteral("Updating\u2026") : QString();
}
bool LibraryPageState::inTrash() const { return m_notes && m_notes->navigation().section() == QLatin1String("trash"); }
bool LibraryPageState::newNoteEnabled() const { return m_notes && !m_notes->busy() && !inTrash(); }
bool LibraryPageState::refreshEnabled() const { return m_notes && !m_notes->loading(); }
QString LibraryPageState::search() const { return m_notes ? m_notes->navigation().search() : QString(); }
void LibraryPageState::setSearch(const QString& text) {
    // Text equal to the current search is dropped, so a view writing back what it has just read
    // starts no new search.
    if (m_notes && text != m_notes->navigation().search()) m_notes->navigation().setSearch(text);
}
bool LibraryPageState::showsList() const { return m_list && m_list->rowCount() > 0; }

// An empty face means no banner. One appears for a notice placed on the section shown, or when the
// account needs sign-in, even without a notice.
LibraryBannerFace LibraryPageState::banner() const {
    if (!m_notes) return {};
    // This list's own notice: one of another page, pane or note is told there.
    const auto& shown = m_notes->notice();
    const Notice* notice = shown && shown->place.showsAt(NoticePlace::page(m_notes->navigation().section())) ? &*shown : nullptr;
    if (!notice && !m_notes->needsSignIn()) return {};
    // The could-not-load state says it, with its own Refresh.
    if (!m_notes->needsSignIn() && empty().kind == QLatin1String("unread")) return {};
    const QString message = notice ? notice->sentence : QStringLiteral("Sign in again to keep working in your cloud library.");
    const auto failure = notice ? notice->failedAction : std::nullopt;
    QString button;
    bool enabled = true;
    QString title = notice ? notice->heading : QString();
    // The failure's own title replaces the notice's heading only when messageBanner finds one;
    // otherwise the heading stays.
    if (failure) {
        if (const auto told = EditorSaveState::messageBanner(message, failure, QString(), {})) title = told->title;
    }
    // Sign-in comes first: a notice keeps its sentence, but the button becomes Sign In Again. In
    // the later branches `notice` cannot be null, because the early return has taken the case of
    // no notice and no sign-in. A notice offering none of the three actions gets no button.
    // bannerAction() chooses separately what a press does, so a button added here needs its
    // counterpart there.
    if (m_notes->needsSignIn()) {
        button = QStringLiteral("Sign In Again");
        enabled = !m_notes->busy();
    } else if (notice->offers(NoticeAction::tryAgain)) {
        button = QStringLiteral("Try Again");
        enabled = !m_notes->busy();
    } else if (notice->offers(NoticeAction::checkBilling)) {
        button = QStringLiteral("Check Billing");
        enabled = !m_notes->accountBusy();
    } else if (notice->offers(NoticeAction::refresh)) {
        button = QStringLiteral("Refresh");
    }
    return {true, message, button, enabled, title, notice && notice->kind == Notice::Kind::success};
}

// Gives way to the list: as soon as one row exists the face is empty, whatever state the host
// reports.
LibraryEmptyFace LibraryPageState::empty() const {
    if (!m_notes || showsList()) return {};
    const auto state = m_notes->libraryEmptyState();
    const auto make = [](const char* kind, const char* symbol, QString title, QString message) {
        return LibraryEmptyFace{true, QString::fromLatin1(kind), QString::fromLatin1(symbol), std::move(title),
                                std::move(message)};
    };
    switch (state.kind) {
    case LibraryEmptyState::Kind::loading:
        return make("loading", "arrow.triangle.2.circlepath", QStringLiteral("Loading notes\u2026"), {});
    // Returns the same empty face as a list with rows does, so the page shows no message of its
    // own here.
    case LibraryEmptyState::Kind::awaitingAccount:
        return {};
    case LibraryEmptyState::Kind::unread: {
        // New Note (its button, Ctrl+N) tries the library again: refused
        // there, it repeats the load's own sentence, so the page says what it
        // refused, where that sentence stands.
        const auto failure = m_notes->failedAction();
        QString message = m_notes->message();
        // The prefix is added only for a local library whose last failed action was creating a
        // note; other failures show the host's message alone.
        if (m_notes->isLocal() && failure && failure->action == NoteActionFailure::Action::create)
            message = QStringLiteral("A new note cannot be made while the library cannot be opened. ") + message;
        return make("unread", "exclamationmark.triangle", QStringLiteral("Notes could not be loaded"), std::move(message));
    }
    case LibraryEmptyState::Kind::noResults:
        return make("noResults", "magnifyingglass", QStringLiteral("No results"),
                    QStringLiteral("Nothing in ") + title() + QStringLiteral(" matches \u201C") + m_notes->navigation().search()
                        + QStringLiteral("\u201D."));
    case LibraryEmptyState::Kind::emptyTrash:
        return make("emptyTrash", "trash", QStringLiteral("Trash is empty"),
                    QStringLiteral("Notes you delete stay here until you restore them."));
    case LibraryEmptyState::Kind::emptyLabel:
        return make("emptyLabel", "number", QStringLiteral("Nothing labeled \u201C") + state.label + QStringLiteral("\u201D"),
                    QStringLiteral("Add this label to a note from the editor."));
    case LibraryEmptyState::Kind::noNotes:
        return make("noNotes", "doc.text", QStringLiteral("No notes yet"),
                    QStringLiteral("Record a thought and it becomes a note, or start writing."));
    }
    return {};
}

void LibraryPageState::select(int row) {
    if (!m_notes || !m_list) return;
    // A row without a note leaves the selection as it is.
    if (const LibraryNote* note = m_list->noteAt(row)) m_notes->select(*note);
}

void LibraryPageState::newNote() {
    // A second request while the host is busy is dropped, not queued.
    if (!m_notes || m_notes->busy()) return;
    // The outcome shows in the model; the task runs on by itself.
    (void)newNoteToEdit(m_notes);
}

void LibraryPageState::refresh() {
    // The host is a parameter and not a capture because parameters are copied into the coroutine's
    // frame, while this lambda object is gone once the statement ends. The QPointer reads null if
    // the host was already destroyed.
    [](QPointer<NotesHost> model) -> QCoro::Task<> {
        if (model) co_await model->refresh();
    }(m_notes);
}

// Follows the order of needs: sign-in, then retrying a failed new note, then billing. Anything
// else reloads the library, so Try Again after a failure other than creating a note ends in
// refresh(). While the account is unconfirmed, the retry and billing branches are passed over for
// refresh() too.
void LibraryPageState::bannerAction() {
    if (!m_notes) return;
    const auto failure = m_notes->failedAction();
    const auto& notice = m_notes->notice();
    if (m_notes->needsSignIn())
        NotificationCenter::defaultCenter().post(NotesWindowCommand::showSignIn);
    else if (!m_notes->accountUnconfirmed() && failure && failure->action == NoteActionFailure::Action::create)
        [](QPointer<NotesHost> model) -> QCoro::Task<> {
            if (model) co_await model->retryNewNote();
        }(m_notes);
    else if (!m_notes->accountUnconfirmed() && notice && notice->offers(NoticeAction::checkBilling))
        [](QPointer<NotesHost> model) -> QCoro::Task<> {
            if (model) co_await model->refreshBilling();
        }(m_notes);
    else
        refresh();
}

void LibraryPageState::show(const QString& section) {
    if (!m_notes) return;
    m_notes->navigation().show(section, {.sessionDetail = false});
}

// Goes through setSearch(), so clearing an already empty search does nothing.
void LibraryPageState::clearSearch() { setSearch(QString()); }

void LibraryPageState::newSession() {
    if (m_notes) m_notes->navigation().setSection(QStringLiteral("capture"));
}

} // namespace vellora
