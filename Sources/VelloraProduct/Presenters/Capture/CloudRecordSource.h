#pragma once

#include "VelloraProduct/Presenters/Capture/CloudRecordRules.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <vector>

namespace vellora {

class CloudRecordModel;
class NotesHost;

// What the cloud recording views read of the cloud recording model and the
// notes model, and the operations they start. The views hold one and never
// keep, await or cancel what they start beyond their own continuation.
// Main thread only; `changed` announces a change of any reading.
class CloudRecordSource : public QObject {
    Q_OBJECT
public:
    enum class Operation {
        start,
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

// The source over the running models: every reading of the cloud recording
// model, with the notes model's account state, and its operations. The
// operations are the model's own tasks, returned as they are.
class ModelCloudRecordSource final : public CloudRecordSource {
    Q_OBJECT
public:
    // Over the notes model's own cloud recording model.
    explicit ModelCloudRecordSource(NotesHost& notes, QObject* parent = nullptr);
    // Over a cloud recording model of that notes model built apart (tests
    // build one with their own clocks and peer).
    ModelCloudRecordSource(NotesHost& notes, CloudRecordModel& cloud, QObject* parent = nullptr);

    CloudRecordReadings readings() const override;
    QCoro::Task<> run(Operation operation) override;
    QCoro::Task<> undo(QString batchID) override;
    QCoro::Task<> select(CloudRecordRules::SessionRow::Source source, int index) override;
    void setLanguage(const QString& language) override;
    void setInstructions(const QString& instructions) override;

private:
    QPointer<NotesHost> m_notes;
    QPointer<CloudRecordModel> m_cloud;
};

} // namespace vellora
