#pragma once

#include "VelloraProduct/Talk/LiveVoicePeerFactory.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace vellora {

class NotesModel;

// The cloud conversation engine, in its initial form: idle, never busy, no
// peer factory until the application sets one, cloud voice not switched on.
// Main thread only; holds the notes model without owning it.
class CloudTalkModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed)
    Q_PROPERTY(QString timerText READ timerText NOTIFY changed)
public:
    enum class Phase { idle, connecting, live, finalizing, ended, failed };
    Q_ENUM(Phase)

    explicit CloudTalkModel(NotesModel& notes);

    Phase phase() const noexcept { return m_phase; }
    // Connecting, live or finalizing.
    bool isBusy() const noexcept;
    // Connecting or live.
    bool isRunning() const noexcept;
    QString timerText() const;
    // Whether the service switched cloud voice on for the account; none
    // while the availability check has not answered.
    std::optional<bool> cloudVoiceEnabled() const noexcept { return m_cloudVoiceEnabled; }
    // Why a conversation cannot start now (the Talk gate's sentence), or
    // none when it can.
    std::optional<QString> startBlocker() const;

    const std::optional<LiveVoicePeerFactory>& peerFactory() const noexcept { return m_peerFactory; }
    void setPeerFactory(LiveVoicePeerFactory factory) { m_peerFactory = std::move(factory); }

    // Unless a conversation is under way, resets what the talk panel shows.
    void clearWorkspacePresentation();
    // Closes cloud voice sessions an earlier run left open; returns when done.
    QCoro::Task<> finishOpenSessions();

    // Before a system sleep: ends what this model runs (nothing in this form).
    QCoro::Task<> systemWillSleep() { co_return; }

Q_SIGNALS:
    void changed();

private:
    NotesModel& m_notes;
    Phase m_phase = Phase::idle;
    qint64 m_seconds = 0;
    std::optional<bool> m_cloudVoiceEnabled = false;
    std::optional<LiveVoicePeerFactory> m_peerFactory;
};

} // namespace vellora
