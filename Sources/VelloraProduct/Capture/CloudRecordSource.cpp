/*
 * Turns the notes model and its cloud recording model into one set of readings, and runs the two
 * operations the notes model can serve. Each watched signal is passed on as the one changed
 * signal, and readings gathers its values afresh at each call. Language and instructions are kept
 * in this object alone and last as long as it does.
 */
#include "VelloraProduct/Capture/CloudRecordSource.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"

namespace vellora {

ModelCloudRecordSource::ModelCloudRecordSource(NotesModel& notes, QObject* parent)
    : CloudRecordSource(parent), m_notes(&notes) {
    const auto relay = [this] { Q_EMIT changed(); };
    // A notes model value used in readings needs its signal here, or views keep a stale one. A
    // braced list needs one common type, so these signals must share one signature.
    for (auto signal : {&NotesModel::sessionChanged, &NotesModel::sessionConfirmedChanged, &NotesModel::busyChanged,
                        &NotesModel::accountBusyChanged, &NotesModel::isLocalChanged,
                        &NotesModel::switchingWorkspaceChanged, &NotesModel::deletionInFlightChanged,
                        &NotesModel::accountStateChanged, &NotesModel::accountCheckFailedChanged})
        connect(&notes, signal, this, relay);
    connect(&notes.cloudRecord(), &CloudRecordModel::changed, this, relay);
}

CloudRecordReadings ModelCloudRecordSource::readings() const {
    CloudRecordReadings r;
    if (!m_notes) return r;
    NotesModel& notes = *m_notes;
    const CloudRecordModel& cloud = notes.cloudRecord();
    r.signedIn = notes.hasSession();
    r.sessionConfirmed = notes.sessionConfirmed();
    r.notesBusy = notes.busy();
    r.accountBusy = notes.accountBusy();
    r.phase = cloud.phase();
    r.isBusy = cloud.isBusy();
    r.notesSaved = cloud.notesSaved();
    // Opening needs a signed-in cloud library with nothing running on it; sessionConfirmed is
    // reported on its own and does not count here.
    r.canOpen = !r.isBusy && !notes.isLocal() && r.signedIn && !r.notesBusy && !r.accountBusy &&
                !notes.switchingWorkspace() && !notes.deletionInFlight();
    // An unconfirmed account is either pending or a problem, never both: the failed check decides
    // which.
    r.historyPending = notes.accountUnconfirmed() && !notes.accountCheckFailed();
    if (notes.accountUnconfirmed() && notes.accountCheckFailed()) r.historyProblem = NotesModel::unconfirmedAccountMessage;
    r.language = m_language;
    r.instructions = m_instructions;
    return r;
}

QCoro::Task<> ModelCloudRecordSource::run(Operation operation) {
    QPointer<NotesModel> notes = m_notes;
    if (!notes) co_return;
    switch (operation) {
    case Operation::recordOnThisComputer:
        if (notes->cloudRecord().isBusy()) co_return;
        co_await notes->useLocalLibrary();
        // The notes model may be destroyed during the wait, and the guarded pointer is then null.
        // Mode and section are set only after the switch to the local library has ended.
        if (!notes) co_return;
        notes->voice().setMode(VoiceSessionMode::record);
        notes->setSection(QStringLiteral("capture"));
        co_return;
    case Operation::confirmAccount:
        if (notes->accountUnconfirmed()) co_await notes->restoreSession();
        co_return;
    case Operation::stop:
    case Operation::openSavedNote:
    case Operation::retrySaveNote:
    case Operation::recover:
    case Operation::refreshSelected:
    case Operation::resume:
    case Operation::retry:
    case Operation::cancel:
    case Operation::loadEarlierChanges:
    case Operation::refreshHistory:
    case Operation::loadPreferences:
    case Operation::savePreferences: co_return;
    }
}

QCoro::Task<> ModelCloudRecordSource::undo(QString) { co_return; }

QCoro::Task<> ModelCloudRecordSource::select(CloudRecordRules::SessionRow::Source, int) { co_return; }

void ModelCloudRecordSource::setLanguage(const QString& language) {
    // An unchanged value emits nothing, so a view that writes back what it has just read starts no
    // loop.
    if (m_language == language) return;
    m_language = language;
    Q_EMIT changed();
}

void ModelCloudRecordSource::setInstructions(const QString& instructions) {
    if (m_instructions == instructions) return;
    m_instructions = instructions;
    Q_EMIT changed();
}

} // namespace vellora
