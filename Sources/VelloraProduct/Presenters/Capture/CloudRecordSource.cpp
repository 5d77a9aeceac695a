/*
 * Copies the state of the notes model and the cloud recording model into one plain value for the
 * views, and turns the views' requests into calls on those models. Signals from both models are
 * merged into a single changed(), after which readings() builds the whole value anew; no reading
 * is cached here. Both models are held weakly, so once they are gone the readings are defaults and
 * the operations do nothing. List order matters across calls: a row picked from the readings comes
 * back to select() as a position in the model's list.
 */
#include "VelloraProduct/Presenters/Capture/CloudRecordSource.h"

#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"

#include <algorithm>

namespace vellora {

namespace {

using Readings = CloudRecordReadings;

// For an operation with nothing to do, or one the model runs at once.
QCoro::Task<> nothing() { co_return; }

// Without a manifest the record counts as unreadable: id and error are still passed on, and the
// other fields keep the defaults of LiveRecord.
Readings::LiveRecord liveRecordOf(const CloudLiveRecordListing& listing) {
    Readings::LiveRecord record;
    record.id = listing.id;
    record.readable = listing.manifest.has_value();
    record.error = listing.error;
    if (const auto& manifest = listing.manifest) {
        record.noteTitle = manifest->noteTitle;
        record.noteSaved = manifest->noteID.has_value();
        record.finished = manifest->finished;
        record.transcriptEmpty = manifest->transcript().isEmpty();
        record.createdAt = manifest->createdAt;
    }
    return record;
}

// Follows the same rule as liveRecordOf(): no manifest means readable is false and the manifest's
// fields stay at their defaults.
Readings::Journal journalOf(const CloudRecordListing& listing) {
    Readings::Journal journal;
    journal.id = listing.id;
    journal.readable = listing.manifest.has_value();
    journal.error = listing.error;
    if (const auto& manifest = listing.manifest) {
        journal.createdAt = manifest->createdAt;
        journal.cancelled = manifest->cancelled;
        journal.inputClosed = manifest->inputClosed;
        // Lets the row rules recognise a remote session that this journal already stands for, so
        // that it is not listed twice.
        journal.sessionID = manifest->sessionID;
    }
    return journal;
}

// Reduces a history entry to what the change list shows. The batch ID is the way back to the full
// entry, which undo() looks up by it.
Readings::Change changeOf(const CloudVoiceHistory::Entry& entry) {
    Readings::Change change;
    change.batchID = entry.receipt.batchID;
    for (const auto& changed : entry.receipt.changes) change.titles.append(changed.title);
    change.createdAt = entry.receipt.createdAt;
    change.disposition = entry.receipt.disposition;
    change.undone = entry.undo.has_value();
    return change;
}

// Keeps length and order, so position 3 in the result is position 3 in the model's list. select()
// depends on this; filtering or sorting here would make it open the wrong recording.
template <typename From, typename Map>
auto mapped(const std::vector<From>& list, Map map) {
    // The call inside decltype is never evaluated, so front() does no harm on an empty list.
    std::vector<decltype(map(list.front()))> out;
    out.reserve(list.size());
    for (const From& item : list) out.push_back(map(item));
    return out;
}

} // namespace

ModelCloudRecordSource::ModelCloudRecordSource(NotesHost& notes, QObject* parent)
    : ModelCloudRecordSource(notes, notes.cloudRecord(), parent) {}

ModelCloudRecordSource::ModelCloudRecordSource(NotesHost& notes, CloudRecordModel& cloud, QObject* parent)
    : CloudRecordSource(parent), m_notes(&notes), m_cloud(&cloud) {
    // The connections below use this object as their context, so they end with it and the captured
    // pointer cannot outlive it.
    const auto relay = [this] { Q_EMIT changed(); };
    // A braced list needs elements of one type, so the signals of NotesHost and those of
    // AccountState take separate loops.
    for (auto signal : {&NotesHost::busyChanged, &NotesHost::accountBusyChanged, &NotesHost::switchingWorkspaceChanged,
                        &NotesHost::deletionInFlightChanged})
        connect(&notes, signal, this, relay);
    // stateChanged tells each change of the session, its confirmation and where the library runs.
    for (auto signal : {&AccountState::stateChanged, &AccountState::accountCheckFailedChanged})
        connect(&notes.account(), signal, this, relay);
    connect(&cloud, &CloudRecordModel::changed, this, relay);
}

CloudRecordReadings ModelCloudRecordSource::readings() const {
    Readings r;
    // Default readings stand for a model that is already destroyed; callers need no null check of
    // their own.
    if (!m_notes || !m_cloud) return r;
    const NotesHost& notes = *m_notes;
    const CloudRecordModel& cloud = *m_cloud;
    r.signedIn = notes.hasSession();
    r.sessionConfirmed = notes.sessionConfirmed();
    r.notesBusy = notes.busy();
    r.accountBusy = notes.accountBusy();

    r.phase = cloud.phase();
    r.timer = cloud.timerText();
    r.status = cloud.status();
    r.levels = cloud.levels();
    r.transcript = cloud.transcript();
    r.provisional = cloud.provisional();
    r.notesSaved = cloud.notesSaved();
    r.canOpen = cloud.canOpen();
    r.canRecover = cloud.canRecover();
    r.isBusy = cloud.isBusy();

    r.holdSummary = cloud.holdSummary();
    r.expiryWarning = cloud.expiryWarning();
    r.creditsWarning = cloud.creditsWarning();
    r.fallbackToLocalAvailable = cloud.fallbackToLocalAvailable();
    r.historyMessage = cloud.historyMessage();

    // With no snapshot, the four fields set here keep their defaults. The job is tested before its
    // resumable flag because a snapshot may have none.
    if (const auto& snapshot = cloud.snapshot()) {
        r.hasSnapshot = true;
        r.jobResumable = snapshot->job && snapshot->job->resumable;
        r.sessionState = snapshot->session.state;
        r.hasRecordResult = snapshot->recordResult.has_value();
    }
    r.hasSelectedLocalID = cloud.selectedLocalID().has_value();
    // True for a live record that is finished and has no note ID; false when there is no live
    // record, when it is still unfinished, or when its note ID is set.
    r.liveFinishedWithoutNote = cloud.live() && cloud.live()->finished && !cloud.live()->noteID;

    r.history = mapped(cloud.history(), changeOf);
    r.hasMoreHistory = cloud.hasMoreHistory();
    r.liveRecords = mapped(cloud.liveRecords(), liveRecordOf);
    r.localSessions = mapped(cloud.localSessions(), journalOf);
    r.remoteSessions = mapped(cloud.remoteSessions(), [](const CloudVoiceSession& session) {
        return Readings::Remote{session.id, session.createdAt, session.state};
    });
    r.loadingHistory = cloud.loadingHistory();
    r.historyPending = cloud.historyPending();
    r.historyProblem = cloud.historyProblem();

    r.language = cloud.language();
    r.instructions = cloud.instructions();
    return r;
}

// Each case hands back the model's own task for the caller to await. Where there is nothing to
// wait for, an already finished task is returned, so a caller can await any operation alike.
QCoro::Task<> ModelCloudRecordSource::run(Operation operation) {
    if (!m_notes || !m_cloud) return nothing();
    NotesHost& notes = *m_notes;
    CloudRecordModel& cloud = *m_cloud;
    switch (operation) {
    case Operation::start:
        return cloud.start();
    case Operation::stop:
        return cloud.stop();
    case Operation::recordOnThisComputer:
        return cloud.recordOnThisMac();
    case Operation::openSavedNote:
        return cloud.openSavedNote();
    case Operation::retrySaveNote:
        return cloud.retrySaveNote();
    case Operation::recover:
        return cloud.recover();
    case Operation::refreshSelected:
        return cloud.refreshSelected();
    case Operation::resume:
        return cloud.resume();
    case Operation::retry:
        return cloud.retry();
    case Operation::cancel:
        return cloud.cancel();
    case Operation::loadEarlierChanges:
        return cloud.loadChanges(true);
    case Operation::refreshHistory:
        return cloud.refreshHistory();
    // Confirms a saved account that is not confirmed yet; the caller reads
    // the list again afterwards.
    case Operation::confirmAccount:
        // With no unconfirmed account this finishes at once, and a caller that awaits it before
        // refreshing the history goes straight on.
        return notes.accountUnconfirmed() ? notes.restoreSession() : nothing();
    // Loading and saving preferences are plain calls, done by the time the task is returned.
    case Operation::loadPreferences:
        cloud.loadPreferences();
        return nothing();
    case Operation::savePreferences:
        cloud.savePreferences();
        return nothing();
    }
    // The switch names every Operation and has no default, which lets compilers warn about an
    // enumerator added without a case.
    return nothing();
}

// Looks the entry up again by its batch ID, since the readings carry no full entry. An ID no
// longer in the loaded history gives a finished task and undoes nothing.
QCoro::Task<> ModelCloudRecordSource::undo(QString batchID) {
    if (!m_cloud) return nothing();
    CloudRecordModel& cloud = *m_cloud;
    const auto& history = cloud.history();
    const auto found = std::find_if(history.begin(), history.end(),
                                    [&](const CloudVoiceHistory::Entry& entry) { return entry.receipt.batchID == batchID; });
    if (found == history.end()) return nothing();
    return cloud.undo(*found);
}

// The index is into the list the readings were taken from; a list that
// has shrunk since opens nothing.
QCoro::Task<> ModelCloudRecordSource::select(CloudRecordRules::SessionRow::Source source, int index) {
    using Source = CloudRecordRules::SessionRow::Source;
    // Negative positions are refused before the conversion to an unsigned type, where -1 would
    // become a huge number.
    if (!m_cloud || index < 0) return nothing();
    CloudRecordModel& cloud = *m_cloud;
    const auto at = std::size_t(index);
    switch (source) {
    case Source::live:
        // Valid positions run from 0 to size - 1: with two live records, index 1 selects the
        // second, while index 2 breaks out to the finished task below.
        if (at < cloud.liveRecords().size()) return cloud.select(cloud.liveRecords()[at]);
        break;
    case Source::journal:
        if (at < cloud.localSessions().size()) return cloud.select(cloud.localSessions()[at]);
        break;
    case Source::remote:
        if (at < cloud.remoteSessions().size()) return cloud.select(cloud.remoteSessions()[at]);
        break;
    }
    return nothing();
}

// No copy is kept here, so readings() reports whatever language the model holds afterwards.
// Without a model the value is dropped.
void ModelCloudRecordSource::setLanguage(const QString& language) {
    if (m_cloud) m_cloud->setLanguage(language);
}

void ModelCloudRecordSource::setInstructions(const QString& instructions) {
    if (m_cloud) m_cloud->setInstructions(instructions);
}

} // namespace vellora
