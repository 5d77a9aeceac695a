// Page changes the cloud conversation asks for, and the network's return.
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include <QPointer>
#include <algorithm>

namespace vellora {

namespace {

// The defaulted equality compares all five fields, so a change to the section, selection, session
// detail, search or settings pane during a wait counts as the page having moved.
struct PageSnapshot {
    QString section;
    std::optional<QString> selection;
    std::optional<QString> sessionDetailID;
    QString search;
    std::optional<SettingsPane> settingsPane;
    bool operator==(const PageSnapshot&) const = default;
};

PageSnapshot snapshotOf(const NotesModel& model) {
    return {model.section(), model.selection(), model.sessionDetailID(), model.search(), model.settingsPane()};
}

} // namespace

// The caller's own check runs first and the chain stops at the first false, so session() is
// dereferenced only after it has tested as present. Matching tenant and user are not enough: the
// account generation must also be the one recorded at the start, and no workspace switch or
// deletion may be running.
bool NotesModel::currentAccount(const QUuid& generation, const QString& tenant, const QString& user,
                                const std::function<bool()>& isCurrent) const {
    return isCurrent() && cloudReady() && !needsSignIn() && !m_switchingWorkspace && !m_deletionInFlight
           && m_account.generation() == generation && session() && session()->tenant.id == tenant && session()->user.id == user;
}

QCoro::Task<std::optional<QString>> NotesModel::navigateForTalk(VoiceCloudNavigation navigation, QString expectedTenantID,
                                                                QString expectedUserID, std::function<bool()> isCurrent) {
    // Generation and page are recorded before the first co_await, as the baseline that each later
    // check compares against.
    const QUuid generation = m_account.generation();
    const PageSnapshot snapshot = snapshotOf(*this);
    // The captured references point into the coroutine frame and stay valid across waits, but the
    // lambda also uses the model itself. After every co_await, self must therefore be tested
    // before this is called.
    const auto accountHolds = [&] { return currentAccount(generation, expectedTenantID, expectedUserID, isCurrent); };
    if (!navigation.isValid() || !accountHolds())
        co_return QStringLiteral("This navigation belongs to a different or unavailable cloud library.");
    if (m_busy || m_accountBusy || m_labelBusy)
        co_return QStringLiteral("The library is busy. Try opening it again in a moment.");

    QPointer<NotesModel> self(this);
    // The IDs are copied out because drafts can come and go while a save is awaited, which would
    // invalidate an iterator held over the map. Sorting gives the saves a fixed order.
    QStringList ids;
    for (const auto& entry : drafts()) ids.append(entry.first);
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        // Each draft is looked up afresh, since an earlier save in this loop may have let it
        // vanish or become clean.
        const auto draft = drafts().find(id);
        if (draft == drafts().end() || !draft->second.dirty()) continue;
        co_await save(id);
        if (!self) co_return std::nullopt;
        if (!accountHolds()) co_return QStringLiteral("The cloud account changed before the app could navigate.");
        // A returned save is not proof of success, so the draft is read again. One that is still
        // dirty, or no longer there, ends the navigation with the page unmoved.
        const auto after = drafts().find(id);
        if (after == drafts().end() || after->second.dirty())
            co_return QStringLiteral(
                "Your draft could not be saved. Save it or resolve its conflict before opening another page.");
    }
    if (!m_library.saving().isEmpty() || !noteActions().isEmpty() || hasUnsavedDrafts())
        co_return QStringLiteral("Wait for your changes to finish saving before opening another page.");

    using Destination = VoiceCloudNavigation::Destination;
    if (navigation.destination == Destination::note || navigation.destination == Destination::label) {
        // Only a note or a label has to be found in the library, so only these two pay for a
        // refresh. Any message standing afterwards is taken as a failed load.
        co_await refresh();
        if (!self) co_return std::nullopt;
        if (!m_message.isEmpty())
            co_return QStringLiteral("The latest library could not be loaded. The app stayed on your current page.");
    }
    // This is the last check before the page moves, and no co_await follows it, so what it
    // establishes holds into the switch. For example, a user who types in the search field during
    // the refresh makes the snapshots differ and keeps their page.
    if (!accountHolds() || snapshotOf(*this) != snapshot || hasUnsavedDrafts() || !m_library.saving().isEmpty()
        || !noteActions().isEmpty())
        co_return QStringLiteral("The page or draft changed while opening the target. Ask again from the current page.");

    switch (navigation.destination) {
    case Destination::notes:
    case Destination::sessions:
        m_navigation.setSection(navigation.destination == Destination::notes ? QStringLiteral("notes")
                                                                             : QStringLiteral("sessions"));
        m_navigation.setSelection(std::nullopt);
        break;
    case Destination::note: {
        // A request without a note ID matches nothing, and a deleted note counts as unavailable.
        const auto note = std::find_if(notes().begin(), notes().end(), [&](const LibraryNote& n) {
            return navigation.noteId && n.id == *navigation.noteId && !n.isDeleted();
        });
        if (note == notes().end()) co_return QStringLiteral("That note is no longer available in this cloud library.");
        // The copy keeps the target usable even if listeners to the section change cause the note
        // list to be replaced before select() runs.
        const LibraryNote target = *note;
        m_navigation.setSection(QStringLiteral("notes"));
        select(target);
        break;
    }
    case Destination::label: {
        // Both sides are normalized to NFC, so an accented letter typed as one code point equals
        // the same letter written as a base plus a combining accent.
        const QString wanted = navigation.label.value_or(QString()).normalized(QString::NormalizationForm_C);
        const bool exists = std::any_of(labels().begin(), labels().end(), [&](const notes::NoteLabel& label) {
            return label.name.normalized(QString::NormalizationForm_C) == wanted;
        });
        if (!exists) co_return QStringLiteral("That label is no longer available in this cloud library.");
        m_navigation.setSection(QStringLiteral("label:") + *navigation.label);
        m_navigation.setSelection(std::nullopt);
        break;
    }
    }
    // A failed lookup has returned before this point without touching the navigation, so the rest
    // of the page state changes only for a target that was found.
    m_navigation.setSearch(QString());
    m_navigation.setSessionDetailID(std::nullopt);
    m_navigation.setTalkUsesWorkspace(true);
    m_navigation.setTalkWorkspaceVisible(true);
    Q_EMIT showMainWindowRequested();
    // An empty result means there is nothing to report: the page was opened, or the model went
    // away during a wait. Refusals return a sentence instead.
    co_return std::nullopt;
}

// Open sessions are finished only under a confirmed session. A signed-in but unconfirmed account
// gets the account check instead, and this call does not go on to the sessions afterwards.
QCoro::Task<> NotesModel::networkReturned() {
    if (!signedIn()) co_return;
    if (sessionConfirmed()) {
        co_await cloudTalk().finishOpenSessions();
        co_return;
    }
    co_await quietAccountCheck();
}

} // namespace vellora
