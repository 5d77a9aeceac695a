// Library loading, the visible note list and the library sentence.
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraProduct/Models/Notes/NoteSearch.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/LocalNotesWorker.h"

#include "NotesLib/NotesAPIError.h"

#include <QPointer>
#include <algorithm>
#include <set>

namespace vellora {

namespace {

const QString paginationMessage = QStringLiteral("Notes pagination could not continue. Refresh to try again.");
// A read that got no answer changed nothing: the client's sentence for a
// lost answer speaks of changes not confirmed.
const QString unreachableReadMessage = QStringLiteral("Cannot reach Notes. Check your connection, then choose Refresh.");
const QString serviceFailureMessage =
    QStringLiteral("Notes could not finish the request because of a problem on the service. Try again in a moment.");

} // namespace

QCoro::Task<> NotesModel::refresh() {
    if (!isLocal()) {
        co_await refreshCloud();
        co_return;
    }
    // The list is read on the library's own thread; results come back in the
    // order of the library's operations, so a save asked for before this
    // load is in the list, and one asked for after it lands after it.
    const QUuid account = m_account.generation();
    const QUuid load = QUuid::createUuid();
    m_localLoad = load;
    setLoading(true);
    QPointer<NotesModel> self(this);
    std::optional<LocalNotesWorker::Listing> listing;
    std::optional<NoteIndex::Prepared> prepared;
    // A large list taken whole (the first load, notes that came or went) has
    // its index made on the library's thread, not the main thread's. The
    // same notes read again (a label renamed on many) share the texts they
    // did not change with the notes listed now, on the library's thread:
    // telling what changed then reads none of them on the main thread.
    auto prepareLarge = [former = library().listedNotes()](std::vector<LibraryNote>& listed) mutable {
        constexpr std::size_t largeList = 1000;
        std::optional<NoteIndex::Prepared> made;
        if (listed.size() == former->size()) {
            for (std::size_t at = 0; at < listed.size(); ++at) listed[at].shareTextsWith((*former)[at]);
        } else if (listed.size() >= largeList) {
            made = NoteIndex::prepare(listed);
        }
        // Let go on this thread: while it is held, a change on the main
        // thread copies the list, and the last holder frees it.
        former.reset();
        return made;
    };
    try {
        auto [read, made] = co_await localNotes().list(std::move(prepareLarge));
        listing = std::move(read);
        prepared = std::move(made);
    } catch (const std::exception& error) {
        if (!self) co_return;
        if (m_account.generation() == account) {
            noteLoad(false);
            libraryUnread(safeMessage(error), NoticePlace::libraryPages);
        }
    }
    if (!self) co_return;
    if (m_localLoad == load) setLoading(false);
    if (!listing || m_account.generation() != account || !isLocal()) co_return;
    noteLoad(true);
    m_listedOthersVersion = listing->othersVersion;
    setLabels(std::move(listing->labels));
    setNotes(std::move(listing->notes), std::move(prepared));
    mergeDrafts(notes(), false);
    setMessage(QString());
}

void NotesModel::libraryUnread(const QString& sentence, const QString& pages) {
    if (accountUnconfirmed() || sentence.isEmpty()) return setMessage(sentence);
    // The library's pages lack the notes until a refresh reads them,
    // wherever the user goes meanwhile. A sentence that asks for Refresh
    // stays on the lists, where Refresh is.
    publish(Notice{{}, sentence, Notice::Kind::failure, NoticePlace::page(pages), {NoticeAction::refresh}, true});
}

void NotesModel::noteLoad(bool succeeded) {
    if (succeeded)
        m_libraryRead = LibraryRead::read;
    else if (m_libraryRead != LibraryRead::read)
        m_libraryRead = LibraryRead::failed;
}

QCoro::Task<> NotesModel::refreshCloud() {
    if (!session()) co_return;
    if (!sessionConfirmed()) {
        co_await restoreSession();
        co_return;
    }
    const QUuid generation = QUuid::createUuid();
    m_refreshGeneration = generation;
    setLoading(true);
    QPointer<NotesModel> self(this);
    try {
        const notes::NotesClient client = m_service.notes();
        std::vector<notes::Note> accumulated;
        std::set<QString> seen;
        std::optional<QString> cursor;
        std::optional<notes::LabelsPage> labels;
        for (;;) {
            notes::NotesPage page = co_await client.list(100, cursor, true, std::nullopt, std::nullopt);
            if (!self || m_refreshGeneration != generation) co_return;
            accumulated.insert(accumulated.end(), std::make_move_iterator(page.data.begin()),
                               std::make_move_iterator(page.data.end()));
            if (!page.hasMore) break;
            if (!page.nextCursor || seen.count(*page.nextCursor)) throw CloudError(paginationMessage, 0);
            seen.insert(*page.nextCursor);
            cursor = page.nextCursor;
        }
        labels = co_await client.labels();
        if (!self || m_refreshGeneration != generation) co_return;
        // Converted once, on arrival: the list keeps listed notes only.
        std::vector<LibraryNote> listed;
        listed.reserve(accumulated.size());
        LibraryNote::Reader reader;
        for (const notes::Note& note : accumulated) listed.push_back(reader.adopt(note));
        accumulated = {};
        noteLoad(true);
        setNotes(std::move(listed));
        setLabels(std::move(labels->data));
        mergeDrafts(notes(), true);
        if (selection()) {
            const QString id = *selection();
            const bool listed = std::any_of(notes().begin(), notes().end(), [&](const LibraryNote& n) { return n.id == id; });
            const auto draft = drafts().find(id);
            const bool dirtyDraft = draft != drafts().end() && draft->second.dirty();
            if (!listed && !dirtyDraft) m_navigation.setSelection(std::nullopt);
        }
        setMessage(QString());
    } catch (const std::exception& error) {
        if (!self) co_return;
        if (m_refreshGeneration == generation) {
            noteLoad(false);
            const auto* api = dynamic_cast<const notes::NotesAPIError*>(&error);
            const QString sentence = safeMessage(error);
            if (api && api->code() == QLatin1String("network_error"))
                libraryUnread(unreachableReadMessage, NoticePlace::libraryLists);
            else
                libraryUnread(sentence, NoticePlace::libraryPages);
        }
    }
    if (self && m_refreshGeneration == generation) setLoading(false);
}

std::vector<LibraryNote> NotesModel::visibleNotes() const {
    const NoteIndex::Rows rows = visibleRows();
    std::vector<LibraryNote> shown;
    shown.reserve(rows.size());
    for (const std::uint32_t at : rows) shown.push_back(notes()[at]);
    return shown;
}

NoteIndex::Rows NotesModel::visibleRows() const {
    // The section's rows are kept in order by the index; a search only
    // filters them.
    const auto rows = m_library.noteIndex().section(notes(), section());
    if (search().isEmpty()) return *rows;
    NoteSearch matching(m_library.noteIndex(), notes(), section(), search());
    return matching.next(notes(), rows->size());
}

LibraryEmptyState NotesModel::libraryEmptyState() const {
    using Kind = LibraryEmptyState::Kind;
    if (m_loading) return {Kind::loading, {}};
    if (accountUnconfirmed()) return {Kind::awaitingAccount, {}};
    if (m_libraryRead == LibraryRead::failed) return {Kind::unread, {}};
    if (!search().isEmpty()) return {Kind::noResults, {}};
    if (section() == QLatin1String("trash")) return {Kind::emptyTrash, {}};
    if (section().startsWith(QLatin1String("label:"))) return {Kind::emptyLabel, section().mid(6)};
    return {Kind::noNotes, {}};
}

void NotesModel::select(const LibraryNote& note) {
    const auto drafted = drafts().find(note.id);
    const bool edited = drafted != drafts().end() && drafted->second.dirty();
    if (drafted == drafts().end()) storeDraft(note.id, NoteDraft(note.toNote()));
    m_navigation.setSelection(note.id);
    if (!edited && isLocal()) readChangedNote(note.id);
}

QCoro::Task<> NotesModel::readChangedNote(QString id) {
    QPointer<NotesModel> self(this);
    const QUuid account = m_account.generation();
    std::optional<notes::Note> current;
    try {
        current = co_await localNotes().changedSince(id, m_listedOthersVersion);
    } catch (const std::exception& error) {
        // The listed copy stays open; a save of it meets the change and
        // offers both versions.
        if (self) DiagnosticLog(DiagnosticCategory::storage).error("Reading a note again failed: ", ErrorValue(error, false));
        co_return;
    }
    if (!self || !current || m_account.generation() != account || !isLocal()) co_return;
    const auto draft = drafts().find(id);
    // Another program may change a row and leave its revision: the note is
    // read again when it holds anything other than what the draft was made of.
    if (draft == drafts().end() || draft->second.dirty() || draft->second.base == *current) co_return;
    const auto listed = noteIndex().find(id);
    const bool labelsMoved = !listed || notes()[*listed].labels != current->labels;
    replaceListed(*current);
    storeDraft(id, NoteDraft(*current));
    if (labelsMoved) setLabels(LocalNotesStore::labels(notes()));
}

void NotesModel::select(const notes::Note& note) {
    if (!drafts().count(note.id)) storeDraft(note.id, NoteDraft(note));
    m_navigation.setSelection(note.id);
}

QString NotesModel::safeMessage(const std::exception& error) {
    const auto* cloud = dynamic_cast<const CloudError*>(&error);
    const auto* api = dynamic_cast<const notes::NotesAPIError*>(&error);
    const qint64 status = cloud ? cloud->status() : api ? api->status() : 0;
    // A local failure has no HTTP status: its error names SQLite's result.
    if (isLocal())
        DiagnosticLog(DiagnosticCategory::storage).error("Library request failed: library=local ", ErrorValue(error, false));
    else
        DiagnosticLog(DiagnosticCategory::cloud)
            .error("Library request failed: library=cloud status=", Public(status), " ", ErrorValue(error, false));
    if (cloud) {
        if (AccountState::isRefusedStatus(cloud->status())) setNeedsSignIn(true);
        const QString code = cloud->code().value_or(QString());
        if (code == QLatin1String("already_pro") || code == QLatin1String("subscription_past_due")) {
            QPointer<NotesModel> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self) [](NotesModel* model) -> QCoro::Task<> { co_await model->reloadBilling(); }(self);
                },
                Qt::QueuedConnection);
        }
        return cloud->message();
    }
    if (api) {
        if (AccountState::isRefusedStatus(api->status())) {
            setNeedsSignIn(true);
            return QStringLiteral("Sign in again to continue. Your draft is still here.");
        }
        // The service's own words for its failure ("Internal error") tell
        // the user nothing; what they can do does.
        if (api->status() >= 500 && api->status() < 600) return serviceFailureMessage;
        return api->message();
    }
    return QStringLiteral("Could not complete the request. Your draft is still here; please try again.");
}

} // namespace vellora
