#include "VelloraProduct/CloudRecording/CloudRecordModel.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QDir>
#include <QFileInfo>

namespace vellora {

CloudRecordModel::CloudRecordModel(NotesModel& notes)
    : m_notes(notes),
      m_directory(QFileInfo(notes.localStore().directory()).dir().filePath(QStringLiteral("CloudRecordings"))) {}

void CloudRecordModel::clearPresentation() {
    m_phase = Phase::ready;
    Q_EMIT changed();
}

QCoro::Task<> CloudRecordModel::accountConfirmed() { co_return; }

} // namespace vellora
