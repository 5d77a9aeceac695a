#pragma once

#include "VelloraProduct/Capture/CloudRecordRules.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <vector>

namespace vellora {

class NotesModel;

// What the cloud recording views read of the cloud recording model and the
// notes model, and the operations they start. The views hold one and never
// keep, await or cancel what they start beyond their own continuation.
// Main thread only; `changed` announces a change of any reading.
class CloudRecordSource : public QObject {
    Q_OBJECT
public:
    enum class Operation {
        stop,
        recordOnThisComputer,
        openSavedNote,
        retrySaveNote,
        recover,
        refreshSelected,
        resume,
        retry,
        cancel,
        loadEarlierChanges,
        refreshHistory,
        confirmAccount,
        loadPreferences,
        savePreferences,
    };

    using QObject::QObject;
    virtual CloudRecordReadings readings() const = 0;
    virtual QCoro::Task<> run(Operation operation) = 0;
    virtual QCoro::Task<> undo(QString batchID) = 0;
    virtual QCoro::Task<> select(CloudRecordRules::SessionRow::Source source, int index) = 0;
    virtual void setLanguage(const QString& language) = 0;
    virtual void setInstructions(const QString& instructions) = 0;

Q_SIGNALS:
    void changed();
};

// The source over the running models. The cloud recording model publishes
// only its phase for now: what it does not publish reads as empty, and the
// operations it does not have do nothing, except those the notes model
// serves (recording on this computer, confirming the account).
class ModelCloudRecordSource final : public CloudRecordSource {
    Q_OBJECT
public:
    explicit ModelCloudRecordSource(NotesModel& notes, QObject* parent = nullptr);

    CloudRecordReadings readings() const override;
    QCoro::Task<> run(Operation operation) override;
    QCoro::Task<> undo(QString batchID) override;
    QCoro::Task<> select(CloudRecordRules::SessionRow::Source source, int index) override;
    void setLanguage(const QString& language) override;
    void setInstructions(const QString& instructions) override;

private:
    QPointer<NotesModel> m_notes;
    QString m_language = QStringLiteral("en");
    QString m_instructions = QStringLiteral("Preserve the speaker's words in their original language.");
};

} // namespace vellora
