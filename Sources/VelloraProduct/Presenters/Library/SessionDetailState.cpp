/*
 * Holds the state of the page for one session and keeps it in step with navigation, the library
 * and the recording model. attach and a change of session go through restart, which empties the
 * page, and reload, which reads session, transcript, history and audio away from the window and
 * fills the members when it is done. Each reading carries the value m_reading had when it began;
 * restart and reload raise that number, and a result with an older one is dropped. The getters
 * derive their texts from the members through SessionDetailRules, and changed() tells the view to
 * ask again.
 */
#include "VelloraProduct/Presenters/Library/SessionDetailState.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Presenters/Library/SessionAudio.h"
#include "VelloraProduct/Models/Notes/LibraryDrafts.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Presenters/OrganizationViews/OrganizationChangeRow.h"
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Models/Notes/SessionRemoval.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"
#include "VelloraSupport/Error.h"

#include <QPointer>
#include <algorithm>
#include <QStringList>
#include <limits>

namespace vellora {

namespace {

// The session with the first pages of its transcript and change history; a
// transcript that cannot be read keeps the rest of the page.
struct SessionPage {
    VoiceSession session;
    std::vector<VoiceTranscriptItem> items;
    // Set when the transcript alone could not be read; the other fields are still good.
    std::optional<QString> itemsFailure;
    // Newest first, as the paging in loadEarlierHistory relies on.
    std::vector<VoiceOrganizationHistoryEntry> history;
    std::optional<SessionAudioDisplay> audio;
};

// Returns the work and does not run it: the callable owns its copy of the ID and touches nothing
// but the library passed to it, so it can run apart from the page.
auto readingPage(QString sessionID) {
    return [sessionID = std::move(sessionID)](LocalNotesStore& library) {
        // This call is outside the try: without the session there is no page, so its exception
        // fails the whole reading.
        SessionPage page{library.voiceSession(sessionID), {}, {}, {}, {}};
        try {
            page.items = library.voiceItems(sessionID, -1, SessionDetailState::pageSize);
        } catch (const std::exception& error) {
            page.itemsFailure = sentenceOf(error);
        }
        // The greatest possible bound puts no limit on the sequence, so this page starts at the
        // newest batch.
        page.history = library.organizationHistory(sessionID, std::nullopt, std::numeric_limits<qint64>::max(),
                                                   SessionDetailState::pageSize);
        page.audio = SessionAudio::read(page.session, library);
        return page;
    };
}

} // namespace

SessionDetailState::~SessionDetailState() = default;

SessionDetailState::SessionDetailState(QObject* parent) : WindowView(parent) {}

// The ID navigation points at, which may already differ from m_shownID, the ID whose data the
// members hold.
QString SessionDetailState::sessionID() const { return notes() ? notes()->navigation().sessionDetailIDText() : QString(); }

void SessionDetailState::attach() {
    if (NotesHost* model = notes()) {
        // Taken before the signals are followed, so that phaseMayHaveChanged has a phase to
        // compare with.
        m_phase = model->voice().phase();
        follow(&model->navigation(), &WorkspaceNavigation::sessionDetailIDChanged, [this] {
            // An empty ID means the page is being left, and its content stays as it is. The same
            // ID again causes no new reading.
            if (sessionID() != m_shownID && !sessionID().isEmpty()) {
                restart();
                reload();
            }
        });
        follow(&model->library(), &LibraryDrafts::notesChanged, &SessionDetailState::changed);
        follow(&model->library(), &LibraryDrafts::noteChanged, &SessionDetailState::changed);
        follow(&model->voice(), &VoiceCaptureModel::changed, &SessionDetailState::phaseMayHaveChanged);
    }
    restart();
    // The page is on screen once it has its window.
    if (m_window) reload();
}

// Another session is another page: its state starts again.
void SessionDetailState::restart() {
    // Pending readings belong to the former session; raising the number makes them drop their
    // results, even when no reload follows.
    ++m_reading;
    m_loadingItems = false;
    m_loadingHistory = false;
    // From here on the readings use this copy and not the navigation's ID, so all parts of the
    // page belong to one session.
    m_shownID = sessionID();
    m_session.reset();
    m_items.clear();
    m_moreItems = false;
    m_history.clear();
    m_moreHistory = false;
    m_audio.reset();
    m_message.clear();
    m_confirmingDelete = false;
    m_loaded = false;
    Q_EMIT changed();
}

// Every change of the recording model's phase reloads the page; other
// changes of the model only draw it again.
void SessionDetailState::phaseMayHaveChanged() {
    NotesHost* model = notes();
    if (!model) return;
    const auto phase = model->voice().phase();
    if (phase != m_phase) {
        // Stored even when the page has not loaded yet; in that case the first reading is still to
        // finish and no second one is started.
        m_phase = phase;
        if (m_loaded) reload();
        return;
    }
    Q_EMIT changed();
}

void SessionDetailState::reload() {
    NotesHost* model = notes();
    if (!model) return;
    // A newer reading (or another session) makes the pending ones moot.
    const quint64 reading = ++m_reading;
    // A page reading made moot returns before it clears its flag, so the flags are cleared here;
    // otherwise loadItems and loadEarlierHistory would refuse to run from then on.
    m_loadingItems = false;
    m_loadingHistory = false;
    // With a library that is not local there is no session to read: the page counts as loaded and
    // has none, which is what emptyMessage is for.
    if (!model->isLocal()) {
        m_session.reset();
        m_loaded = true;
        Q_EMIT changed();
        return;
    }
    QCoro::Task<SessionPage> read = onOwnConnection(model->localStore().directory(), readingPage(m_shownID));
    // The coroutine gets what it needs as parameters, which live in its frame; captures would be
    // gone with the lambda at the end of this statement. The QPointer becomes null if the page is
    // destroyed during the reading.
    [](QPointer<SessionDetailState> self, QCoro::Task<SessionPage> read, quint64 reading) -> QCoro::Task<> {
        std::optional<SessionPage> page;
        QString failure;
        try {
            page = co_await std::move(read);
        } catch (const std::exception& error) {
            failure = sentenceOf(error);
        }
        // Nothing of the page may be touched before this test: it may be gone, or a newer reading
        // may have taken over.
        if (!self || self->m_reading != reading) co_return;
        if (page) {
            self->m_session = std::move(page->session);
            self->m_items = std::move(page->items);
            // A full page is taken to mean that more may follow. When the total is an exact
            // multiple of pageSize, the next reading brings an empty page and clears the flag.
            self->m_moreItems = static_cast<qint64>(self->m_items.size()) == pageSize;
            if (page->itemsFailure) self->m_message = *page->itemsFailure;
            // The size must be taken before the next line moves the history away.
            self->m_moreHistory = static_cast<qint64>(page->history.size()) == pageSize;
            self->m_history = std::move(page->history);
            PresenterWindow* shownIn = self->window();
            // The window has the last word on which audio is shown; without a window the page
            // shows none.
            self->m_audio = shownIn ? shownIn->shown().sessionAudio(std::move(page->audio)) : std::nullopt;
        } else {
            self->m_session.reset();
            self->m_message = failure;
        }
        self->m_loaded = true;
        Q_EMIT self->changed();
    }(this, std::move(read), reading);
}

// Appends one more page to the rows, for transcript and history alike; the member pointers say
// which rows and flags are meant. It does not raise m_reading, so both lists can load side by
// side, while a reload drops either result. Callers check notes() and the loading flag first.
template <typename Row, typename Reading>
void SessionDetailState::loadPage(std::vector<Row> SessionDetailState::*rows, bool SessionDetailState::*loading,
                                  bool SessionDetailState::*more, Reading reading) {
    this->*loading = true;
    QCoro::Task<std::vector<Row>> read = onOwnConnection(notes()->localStore().directory(), std::move(reading));
    [](QPointer<SessionDetailState> self, QCoro::Task<std::vector<Row>> read, quint64 generation,
       std::vector<Row> SessionDetailState::*rows, bool SessionDetailState::*loading,
       bool SessionDetailState::*more) -> QCoro::Task<> {
        std::vector<Row> page;
        std::optional<QString> failure;
        try {
            page = co_await std::move(read);
        } catch (const std::exception& error) {
            failure = sentenceOf(error);
        }
        // The loading flag is left alone here: whoever raised m_reading has cleared it, and it may
        // by now stand for a newer reading.
        if (!self || self->m_reading != generation) co_return;
        SessionDetailState& state = *self;
        state.*loading = false;
        if (failure) {
            // Rows and `more` stay as they were, so the same page can be asked for again.
            state.m_message = *failure;
        } else {
            state.*more = static_cast<qint64>(page.size()) == pageSize;
            std::move(page.begin(), page.end(), std::back_inserter(state.*rows));
        }
        Q_EMIT state.changed();
    }(this, std::move(read), m_reading, rows, loading, more);
}

void SessionDetailState::loadItems() {
    if (!notes() || m_loadingItems) return;
    // The reading continues after the last row held; -1 starts at the beginning, as in
    // readingPage.
    const qint64 after = m_items.empty() ? -1 : m_items.back().sequence;
    loadPage(&SessionDetailState::m_items, &SessionDetailState::m_loadingItems, &SessionDetailState::m_moreItems,
             [sessionID = m_shownID, after](LocalNotesStore& library) { return library.voiceItems(sessionID, after, pageSize); });
}

void SessionDetailState::loadEarlierHistory() {
    NotesHost* model = notes();
    if (!model || m_loadingHistory) return;
    if (!model->isLocal()) return; // the cloud library keeps no change history here
    // The history runs newest first, so its last row is the oldest held and the next page lies
    // before it.
    const qint64 before = m_history.empty() ? std::numeric_limits<qint64>::max() : m_history.back().sequence;
    loadPage(&SessionDetailState::m_history, &SessionDetailState::m_loadingHistory, &SessionDetailState::m_moreHistory,
             [sessionID = m_shownID, before](LocalNotesStore& library) {
                 return library.organizationHistory(sessionID, std::nullopt, before, pageSize);
             });
}

// Transcribing alone is not enough: the recording model may be busy with another session than the
// one shown.
bool SessionDetailState::retrying() const {
    NotesHost* model = notes();
    if (!model) return false;
    const VoiceCaptureModel& voice = model->voice();
    return voice.selected() && voice.selected()->id == m_shownID && voice.phase() == VoiceCaptureModel::Phase::transcribing;
}

bool SessionDetailState::live() const {
    NotesHost* model = notes();
    return model && m_session && SessionRemoval::isLive(*m_session, *model);
}

bool SessionDetailState::modelReady() const { return notes() && window()->shown().recording().modelReady(); }

QString SessionDetailState::title() const {
    // The title is looked up in the library at each call, so a renamed note renames the page. If
    // the note is not found, the kind of session serves as title.
    if (m_session && m_session->noteReceipt && notes())
        for (const auto& note : notes()->notes())
            if (note.id == m_session->noteReceipt->noteID) return note.title;
    return SessionDetailRules::kind(m_session ? &*m_session : nullptr);
}

QString SessionDetailState::headerLine() const {
    if (!m_session) return {};
    return SessionDetailRules::headerLine(title(), SessionDetailRules::kind(&*m_session), m_session->createdAt, {});
}

SessionBadgeFace SessionDetailState::badge() const {
    if (!m_session) return {};
    // The helper counts as missing only while the model is not ready; bannerInputs applies the
    // same rule, so badge and banner agree.
    const bool helperMissing = notes() && !modelReady() && notes()->voice().helperMissing();
    const auto shown =
        SessionDetailRules::badge(*m_session, notes() && notes()->voice().isAwaitingModel(*m_session), helperMissing);
    if (!shown) return {};
    return {true, shown->text, shown->symbol, shown->tone};
}

// Needs both notes() and m_session, which banner and transcriptEmpty check before they call it.
// The values are given by position and must keep the order of the fields in BannerInputs, where
// several neighbours are bools that would swap unnoticed.
SessionDetailRules::BannerInputs SessionDetailState::bannerInputs() const {
    VoiceCaptureModel& voice = notes()->voice();
    const bool ready = modelReady();
    return {retrying(),
            m_audio.has_value(),
            ready,
            voice.isAwaitingModel(*m_session),
            voice.status(),
            !ready && voice.helperMissing(),
            voice.foundNoSpeech(m_session->id)};
}

SessionBannerFace SessionDetailState::banner() const {
    if (!m_session || !notes()) return {};
    const auto shown = SessionDetailRules::sessionBanner(*m_session, bannerInputs());
    if (!shown) return {};
    return {true, shown->tone, shown->symbol, shown->title, shown->message, shown->action, shown->button};
}

bool SessionDetailState::retryEnabled() const { return notes() && !notes()->voice().isBusy(); }

QList<SessionDetailRow> SessionDetailState::details() const {
    if (!m_session) return {};
    const auto row = [](const char* title, const QString& value) { return SessionDetailRow{QString::fromLatin1(title), value}; };
    QList<SessionDetailRow> rows{row("Audio", SessionDetailRules::audioLine(*m_session, m_audio))};
    // The language is known from the audio's checkpoint, so without audio there is no such row.
    if (m_audio) rows << row("Language", SessionDetailRules::languageName(m_audio->language));
    const bool noSpeech = notes() && notes()->voice().foundNoSpeech(m_session->id);
    rows << row("Status", SessionDetailRules::statusText(*m_session, live(), m_audio.has_value(), noSpeech));
    if (isTalk()) rows << row("Conversation", QStringLiteral("Talk runs in the cloud with Pro"));
    return rows;
}

QString SessionDetailState::producedTitle() const { return isTalk() ? QStringLiteral("Notes changed") : QStringLiteral("Note"); }

QString SessionDetailState::producedEmpty() const {
    return m_session ? SessionDetailRules::producedEmptyText(*m_session) : QString();
}

// Built from the history pages loaded so far: loading earlier batches can add rows, or turn
// "Updated" into "Created" when the older batch comes in.
QList<SessionProducedRow> SessionDetailState::produced() const {
    QList<SessionProducedRow> rows;
    if (!m_session || !notes()) return rows;
    for (const auto& note : SessionDetailRules::producedNotes(*m_session, m_history, notes()->notes()))
        rows << SessionProducedRow{note.id, note.title, note.detail};
    return rows;
}

QList<qint64> SessionDetailState::history() const {
    QList<qint64> rows;
    for (const auto& entry : m_history) rows << entry.id();
    return rows;
}

QString SessionDetailState::activityFooter() const {
    return QStringLiteral("Undo restores each note to what it was before the change. It never overwrites edits made since.");
}

QString SessionDetailState::transcriptEmpty() const {
    // Any text at all makes the empty message needless, and without a session emptyMessage speaks
    // for the page.
    if (!m_session || !m_items.empty()) return {};
    if (!notes()) return SessionDetailRules::transcriptEmptyText(*m_session, m_audio.has_value());
    return SessionDetailRules::transcriptEmptyText(*m_session, m_audio.has_value(), bannerInputs());
}

// A recording is shown as one text with a blank line between items; a conversation gives nothing
// here and is shown through blocks, which in turn is empty for a recording.
QString SessionDetailState::recordingText() const {
    if (isTalk()) return {};
    QStringList texts;
    for (const auto& item : m_items) texts << item.text;
    return texts.join(QStringLiteral("\n\n"));
}

QList<TranscriptBlockRow> SessionDetailState::blocks() const {
    QList<TranscriptBlockRow> rows;
    if (!isTalk()) return rows;
    for (const auto& item : m_items)
        rows << TranscriptBlockRow{
            item.id, item.speaker == VoiceTranscriptSpeaker::assistant ? QStringLiteral("Vellora") : QStringLiteral("You"),
            item.text};
    return rows;
}

// A session still in use, by a retry or a running capture, cannot be deleted, and m_deleting stops
// a second request while the first one runs.
bool SessionDetailState::deleteEnabled() const { return m_session && !retrying() && !live() && !m_deleting; }

// m_message holds the reason when a reading failed; without one, the session is taken to be gone.
QString SessionDetailState::emptyMessage() const {
    return m_message.isEmpty() ? QStringLiteral("This session is no longer in the library on this computer.") : m_message;
}

void SessionDetailState::setConfirmingDelete(bool shown) {
    if (shown == m_confirmingDelete) return;
    m_confirmingDelete = shown;
    Q_EMIT changed();
}

void SessionDetailState::back() {
    if (NotesHost* model = notes()) model->navigation().setSessionDetailID(std::nullopt);
}

void SessionDetailState::bannerAction() {
    // The action is worked out anew at the click, so it follows the present state. "progress" and
    // an empty action match no branch and do nothing.
    const QString action = banner().action;
    if (action == QLatin1String("delete"))
        setConfirmingDelete(true);
    else if (action == QLatin1String("openSettings"))
        NotificationCenter::defaultCenter().post(NotesWindowCommand::showSpeechModelSettings);
    else if (action == QLatin1String("retry"))
        retry();
}

void SessionDetailState::retry() {
    NotesHost* model = notes();
    if (!model || !m_session || !retryEnabled()) return;
    // The session is copied into the coroutine because a reload or restart during the retry
    // replaces m_session. The page is read again afterwards, if it still exists.
    [](QPointer<SessionDetailState> self, QPointer<NotesHost> notes, VoiceSession session) -> QCoro::Task<> {
        co_await notes->voice().recover(std::move(session));
        if (self) self->reload();
    }(this, model, *m_session);
}

void SessionDetailState::deleteSession() {
    NotesHost* model = notes();
    // The question is closed in every case, which is why the early return below also emits
    // changed().
    m_confirmingDelete = false;
    if (!model || !m_session || m_deleting) {
        Q_EMIT changed();
        return;
    }
    m_deleting = true;
    Q_EMIT changed();
    [](QPointer<SessionDetailState> self, QPointer<NotesHost> notes, VoiceSession session) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            QCoro::Task<> removing = SessionRemoval::remove(std::move(session), *notes);
            co_await std::move(removing);
        } catch (const std::exception& error) {
            failure = sentenceOf(error);
        }
        // Cleared on success and failure alike, and before the tests below, so that no way out
        // leaves deletion blocked.
        if (self) self->m_deleting = false;
        if (!notes) co_return;
        // On failure the page stays open on its session and keeps the reason in m_message.
        if (failure) {
            if (self) {
                self->m_message = *failure;
                Q_EMIT self->changed();
            }
            co_return;
        }
        // Leaves the page first and refreshes the recording model's history last, so the user does
        // not wait on a deleted session. The handler in attach ignores an empty ID and starts no
        // reading for it.
        notes->navigation().setSessionDetailID(std::nullopt);
        if (self) Q_EMIT self->changed();
        co_await notes->voice().refreshHistory();
    }(this, model, *m_session);
}

void SessionDetailState::openNote(const QString& noteID) {
    NotesHost* model = notes();
    if (!model) return;
    for (const auto& note : model->notes()) {
        if (note.id != noteID) continue;
        // The section is set before the note is selected, and a deleted note is looked for in the
        // trash, where it is listed.
        model->navigation().setSection(note.isDeleted() ? QStringLiteral("trash") : QStringLiteral("notes"));
        model->select(note);
        return;
    }
    // Reached when no note has this ID, as can happen with a row whose title came from a change
    // receipt.
    m_message = QStringLiteral("This note is no longer in the local library. Its change receipt is kept here.");
    Q_EMIT changed();
}

QList<ChangeBatchRow> SessionDetailState::changeRows() const {
    QList<ChangeBatchRow> rows;
    // The page is the conversation's own: the rows offer no way to it.
    for (const auto& entry : m_history) rows << OrganizationChangeRow::row(entry, std::nullopt);
    return rows;
}

void SessionDetailState::undoChange(qint64 sequence) {
    NotesHost* model = notes();
    const auto found = std::find_if(m_history.begin(), m_history.end(),
                                    [&](const VoiceOrganizationHistoryEntry& entry) { return entry.sequence == sequence; });
    if (!model || found == m_history.end()) return;
    // The entry is passed as a copy: `found` points into m_history, which a reload during the undo
    // would replace.
    [](QPointer<SessionDetailState> self, QPointer<NotesHost> notes, VoiceOrganizationHistoryEntry held) -> QCoro::Task<> {
        QCoro::Task<> undoing = notes->organization().undo(std::move(held));
        co_await std::move(undoing);
        // Whatever the outcome, the rows show the batches as they are now.
        if (self) self->reload();
    }(this, model, *found);
}

// A sequence that is no longer among the loaded rows is ignored, as in undoChange; a reload may
// have changed the rows since they were drawn.
void SessionDetailState::showSource(qint64 sequence) {
    NotesHost* model = notes();
    const auto found = std::find_if(m_history.begin(), m_history.end(),
                                    [&](const VoiceOrganizationHistoryEntry& entry) { return entry.sequence == sequence; });
    if (!model || found == m_history.end()) return;
    m_source.show(*model, found->receipt);
    Q_EMIT sourceChanged();
}

void SessionDetailState::closeSource() {
    // close() tells whether there was something to close, so closing twice signals once.
    if (m_source.close()) Q_EMIT sourceChanged();
}

} // namespace vellora
