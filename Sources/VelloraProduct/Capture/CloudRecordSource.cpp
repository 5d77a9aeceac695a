#include "VelloraProduct/Capture/CloudRecordSource.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"

namespace vellora {

ModelCloudRecordSource::ModelCloudRecordSource(NotesModel& notes, QObject* parent)
    : CloudRecordSource(parent), m_notes(&notes) {
    const auto relay = [this] { Q_EMIT changed(); };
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
    r.timer = cloud.timerText();
    r.status = cloud.status();
    r.levels.assign(cloud.levels().begin(), cloud.levels().end());
    r.transcript = cloud.transcript();
    r.provisional = cloud.provisional();
    r.isBusy = cloud.isBusy();
    r.notesSaved = cloud.notesSaved();
    r.canOpen = cloud.canOpen() && !notes.switchingWorkspace() && !notes.deletionInFlight();
    r.canRecover = cloud.canRecover();
    r.holdSummary = cloud.holdSummary();
    r.expiryWarning = cloud.expiryWarning();
    r.creditsWarning = cloud.creditsWarning();
    r.fallbackToLocalAvailable = cloud.fallbackToLocalAvailable();
    r.historyMessage = cloud.historyMessage();
    r.hasSnapshot = cloud.snapshot().has_value();
    r.hasSelectedLocalID = cloud.selectedLocalID().has_value();
    r.hasMoreHistory = cloud.hasMoreHistory();
    r.loadingHistory = cloud.loadingHistory();
    r.historyPending = cloud.historyPending();
    r.historyProblem = cloud.historyProblem();
    r.language = cloud.language();
    r.instructions = cloud.instructions();
    return r;
}

QCoro::Task<> ModelCloudRecordSource::run(Operation operation) {
    QPointer<NotesModel> notes = m_notes;
    if (!notes) co_return;
    CloudRecordModel& cloud = notes->cloudRecord();
    switch (operation) {
    case Operation::stop: co_await cloud.stop(); co_return;
    case Operation::recordOnThisComputer: co_await cloud.recordOnThisMac(); co_return;
    case Operation::retrySaveNote: co_await cloud.retrySaveNote(); co_return;
    case Operation::recover: co_await cloud.recover(); co_return;
    case Operation::refreshSelected: co_await cloud.refreshSelected(); co_return;
    case Operation::resume: co_await cloud.resume(); co_return;
    case Operation::retry: co_await cloud.retry(); co_return;
    case Operation::cancel: co_await cloud.cancel(); co_return;
    case Operation::loadEarlierChanges: co_await cloud.loadChanges(true); co_return;
    case Operation::refreshHistory: co_await cloud.refreshHistory(); co_return;
    case Operation::confirmAccount: co_await cloud.refreshHistoryConfirmingAccount(); co_return;
    case Operation::loadPreferences: cloud.loadPreferences(); co_return;
    case Operation::savePreferences: cloud.savePreferences(); co_return;
    case Operation::openSavedNote: co_await cloud.openSavedNote(); co_return;
    }
}

QCoro::Task<> ModelCloudRecordSource::undo(QString) { co_return; }

QCoro::Task<> ModelCloudRecordSource::select(CloudRecordRules::SessionRow::Source, int) { co_return; }

void ModelCloudRecordSource::setLanguage(const QString& language) {
    if (m_notes) m_notes->cloudRecord().setLanguage(language);
}

void ModelCloudRecordSource::setInstructions(const QString& instructions) {
    if (m_notes) m_notes->cloudRecord().setInstructions(instructions);
}

} // namespace vellora
