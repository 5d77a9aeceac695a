#pragma once

#include "VelloraProduct/Models/Talk/CloudTalkReadings.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace vellora {

class NotesHost;

// What the Talk panel, options and settings presenters read of the cloud
// conversation engine, and the operations they start on it. The presenters
// hold one and never keep, await or cancel what they start beyond their own
// continuation. Main thread only; `changed` announces a change of any
// reading.
class CloudTalkSource : public QObject {
    Q_OBJECT
public:
    enum class Operation {
        start,
        stop,
        newConversation,
        // A fresh availability answer, asked for by the user.
        checkAvailability,
        // The known availability answer, else a fresh one.
        refreshAvailability,
        refreshReceipt,
        loadPreferences,
        savePreferences,
    };

    using QObject::QObject;
    virtual CloudTalkReadings readings() const = 0;
    virtual QCoro::Task<> run(Operation operation) = 0;
    virtual QCoro::Task<> setMuted(bool muted) = 0;
    // The user's Undo of the change with that identifier; nothing for an
    // unknown one.
    virtual QCoro::Task<> undo(QString changeID) = 0;
    virtual void setLanguage(const QString& language) = 0;
    virtual void setInstructions(const QString& instructions) = 0;
    virtual void setAutoStopSeconds(qint64 seconds) = 0;

Q_SIGNALS:
    void changed();
};

// The source over the notes model's engine: its readings, announced on
// every change of the engine, the account and its billing, and when the
// recording turns busy or idle (the gate reads it). The operations are the engine's own tasks,
// returned as they are.
class ModelCloudTalkSource final : public CloudTalkSource {
    Q_OBJECT
public:
    explicit ModelCloudTalkSource(NotesHost& notes, QObject* parent = nullptr);

    CloudTalkReadings readings() const override;
    QCoro::Task<> run(Operation operation) override;
    QCoro::Task<> setMuted(bool muted) override;
    QCoro::Task<> undo(QString changeID) override;
    void setLanguage(const QString& language) override;
    void setInstructions(const QString& instructions) override;
    void setAutoStopSeconds(qint64 seconds) override;

private:
    CloudTalkModel* engine() const;

    QPointer<NotesHost> m_notes;
    bool m_recordingBusy = false;
};

// A presenter's hold on its source: the running models' unless one was
// given (tests, fixed screens). Its owner calls `follow` whenever it is
// handed a notes model; `changed` runs on each change of the source.
class CloudTalkSourceSlot {
public:
    CloudTalkSourceSlot(QObject* owner, std::function<void()> changed);
    ~CloudTalkSourceSlot();
    CloudTalkSourceSlot(const CloudTalkSourceSlot&) = delete;
    CloudTalkSourceSlot& operator=(const CloudTalkSourceSlot&) = delete;

    void follow(NotesHost* notes);
    void give(std::shared_ptr<CloudTalkSource> source);

    CloudTalkSource* get() const noexcept { return m_source.get(); }
    // For continuations that outlive the presenter.
    std::shared_ptr<CloudTalkSource> handle() const { return m_source; }
    // The source's readings; the defaults without a source.
    CloudTalkReadings readings() const;

private:
    void replace(std::shared_ptr<CloudTalkSource> source);

    QObject* m_owner;
    std::function<void()> m_changed;
    std::shared_ptr<CloudTalkSource> m_source;
    bool m_given = false;
    QMetaObject::Connection m_relay;
};

} // namespace vellora
