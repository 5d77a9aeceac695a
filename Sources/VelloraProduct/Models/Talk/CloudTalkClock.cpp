// The one-second clock of a live conversation and the renewal of its hold.
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"

#include <QPointer>
#include <cmath>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {
// Drives a live conversation once a second: elapsed time, ledger entry, hold renewal, expiry
// warning and the final end or move to a new connection. tick does not suspend; it starts slower
// work as separate tasks and returns false when the clock must stop. Renewals run one at a time
// through m_renewalTask, and a reply is applied only if run, phase and session still match and its
// hold version is not older than m_holdVersion.
constexpr qint64 ledgerRefreshMilliseconds = 15'000;
constexpr qint64 renewalSpacingSeconds = 15;
const QString renewalFailed = QStringLiteral("The next Talk window could not be reserved.");
} // namespace

void CloudTalkModel::startClock(QUuid run) {
    m_clockTask = TaskHandle::start([self = QPointer(this), run, sleep = m_options.sleep](std::stop_token stop) -> QCoro::Task<> {
        // The sleep comes first, so the first tick falls a second after the start. The model may
        // be destroyed during a sleep, hence the QPointer test before each tick.
        while (!stop.stop_requested()) {
            co_await sleep(1, stop);
            if (stop.stop_requested() || !self || !self->tick(run)) co_return;
        }
    });
}

// One tick, without suspending; false stops the clock.
bool CloudTalkModel::tick(QUuid run) {
    if (m_runID != run || m_state.phase != Phase::live || !m_startedAt) return false;
    const QDateTime t = now();
    renewIfNeeded(run, t);
    // The logical start survives a change of connection while m_startedAt is set anew, so the
    // shown seconds cover the whole conversation.
    const QDateTime base = m_logicalStartedAt.value_or(*m_startedAt);
    m_state.seconds = std::max(0.0, double(base.msecsTo(t)) / 1000.0);
    // The first tick with a session writes the entry when nothing was persisted before; later
    // writes are at least 15 s apart.
    if (m_state.session && (!m_lastPersisted || m_lastPersisted->msecsTo(t) >= ledgerRefreshMilliseconds)) {
        m_lastPersisted = t;
        const std::optional<double> provider = m_state.providerSeconds;
        m_work.openCloudVoice().update(m_state.session->id, [t, provider](CloudVoiceOpenSessions::Entry& entry) {
            entry.lastSeenAt = t;
            entry.providerSeconds = provider;
        });
    }
    const auto end = conversationEnd();
    if (!end) {
        publish();
        return true;
    }
    const double remaining = double(t.msecsTo(*end)) / 1000.0;
    // The continuation trigger: 15 s before the connection's safety limit.
    if (m_state.session && m_state.session->talkPolicy && canContinueTransport()) {
        // Applies only once the hold reaches the transport limit; a shorter hold is left to
        // renewal. With a limit of 600 s, the move may start from 585 s after minting.
        const auto minted = m_state.session->minted();
        if (minted && heldSeconds(*m_state.session) >= m_state.session->talkPolicy->transportSafetySeconds
            && t >= minted->addSecs(m_state.session->talkPolicy->transportSafetySeconds - 15)) {
            const auto stop = m_state.session->talkPolicy->stop();
            // A chosen stop at or before the current end leaves nothing to continue for, so the
            // countdown below runs out instead. After a successful start this clock stops, and the
            // next connection starts its own.
            if ((!stop || *stop > *end) && beginContinuation(run, false)) {
                publish();
                return false;
            }
        }
    }
    // The next tick is a second away, so waiting for zero would overshoot the end.
    if (remaining <= 1) {
        m_state.expiryWarning.reset();
        publish();
        const Outcome limit = timeLimitOutcome();
        // The values are parameters, not captures: they are copied into the coroutine frame, while
        // captures would die with this temporary lambda at the first suspension.
        [](QPointer<CloudTalkModel> self, Outcome limit) -> QCoro::Task<> {
            const QString reason = QStringLiteral("expired");
            if (self) co_await self->end(reason, limit);
        }(QPointer(this), limit);
        return false;
    }
    updateExpiryWarning(t, remaining);
    publish();
    return true;
}

void CloudTalkModel::updateExpiryWarning(const QDateTime& t, double remaining) {
    const std::optional<VoiceCloudTalkPolicy> policy = m_state.session ? m_state.session->talkPolicy : std::nullopt;
    const bool renewable = policy && policy->isValid();
    QString reason;
    if (renewable) {
        const auto stop = policy->stop();
        // With the stop more than two minutes off, the current end is expected to move by renewal.
        // With 50 s held and the stop ten minutes away, no warning shows unless a renewal has
        // failed.
        if (!stop || t.msecsTo(*stop) > 120'000) {
            if (!m_state.renewalProblem) {
                m_state.expiryWarning.reset();
                return;
            }
            reason = *m_state.renewalProblem;
        } else {
            reason = QStringLiteral("Your selected Talk limit");
        }
    } else {
        reason = QStringLiteral("Start a new one to continue");
    }
    if (remaining > 120) {
        m_state.expiryWarning.reset();
        return;
    }
    // A renewal problem takes precedence over the credits text, and that over the reason chosen
    // above.
    const QString suffix = m_state.renewalProblem ? *m_state.renewalProblem
                           : endMoved()           ? QStringLiteral("That is all the time its credits cover")
                                                  : reason;
    m_state.expiryWarning = u"This conversation ends in "_s + clock(remaining) + u" \u00b7 " + suffix;
}

void CloudTalkModel::renewIfNeeded(QUuid run, const QDateTime& t) {
    if (m_runID != run || m_state.phase != Phase::live || m_stopRequested || m_renewalTask.isRunning()
        || t < m_nextRenewalAttempt)
        return;
    if (!m_state.session || !m_state.session->talkPolicy || !m_state.session->talkPolicy->isValid()) return;
    const VoiceCloudTalkPolicy policy = *m_state.session->talkPolicy;
    const auto minted = m_state.session->minted();
    const auto end = conversationEnd();
    if (!minted || !end) return;
    const qint64 left = t.msecsTo(*end);
    // Renewal is tried only within the last minute of the hold, and not after it has run out.
    if (left > 60'000 || left <= 0) return;
    // A hold that ends within a second of the chosen stop, or past it, has nothing left to gain.
    if (const auto stop = policy.stop(); stop && end->msecsTo(*stop) <= 1000) return;
    qint64 target;
    if (m_pendingRenewalTarget) {
        // A retry asks for the same total as the attempt before. If 550 s was requested at 250 s,
        // a retry at 265 s still asks for 550, not 565.
        target = *m_pendingRenewalTarget;
    } else {
        // The target counts seconds from minting, not seconds to add. At 250 s with a window of
        // 300 and a transport limit of 500, it is 500. A clock behind the minting time counts as
        // zero elapsed.
        const qint64 elapsed = std::max<qint64>(minted->msecsTo(t) / 1000, 0);
        target = std::min(elapsed + policy.renewalWindowSeconds, policy.transportSafetySeconds);
    }
    const qint64 held = qint64(std::llround(double(minted->msecsTo(*end)) / 1000.0));
    if (target <= held) return;
    m_pendingRenewalTarget = target;
    m_nextRenewalAttempt = t.addSecs(renewalSpacingSeconds);
    const VoiceCloudSession session = *m_state.session;
    m_renewalTask = TaskHandle::start([self = QPointer(this), run, session, target](std::stop_token stop) -> QCoro::Task<> {
        if (self) co_await self->renew(run, session, target, stop);
    });
}

QCoro::Task<> CloudTalkModel::renew(QUuid run, VoiceCloudSession session, qint64 target, std::stop_token stop) {
    QPointer self(this);
    // self is tested first because the other tests read members of a model that may be gone.
    const auto shown = [&] {
        return self && m_runID == run && m_state.phase == Phase::live && m_state.session && m_state.session->id == session.id;
    };
    std::optional<VoiceCloudRenewal> renewal;
    std::exception_ptr failure;
    try {
        const VoiceCloudClient voice = client();
        renewal = co_await voice.renew(session.id, target, stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    bool fetchSnapshot = false;
    if (renewal) {
        const std::optional<qint64> version = renewal->session.holdVersion;
        // With version 4 known, a reply with version 3 is ignored, as is one without a version; a
        // second 4 is accepted.
        if (!stop.stop_requested() && shown() && version && *version >= m_holdVersion.value_or(0)) {
            m_state.session = renewal->session;
            m_holdVersion = version;
            m_state.endsAt = renewal->session.expiry();
            m_state.holdCredits = renewal->session.reservedCredits;
            m_state.balance = renewal->balance;
            m_state.renewalProblem.reset();
            m_pendingRenewalTarget.reset();
            const VoiceCloudSession renewed = renewal->session;
            m_work.openCloudVoice().update(session.id, [renewed](CloudVoiceOpenSessions::Entry& entry) {
                entry.reservedSeconds = renewed.reservedSeconds;
                entry.reservedCredits = renewed.reservedCredits;
            });
            publish();
        }
    } else if (shown()) {
        try {
            std::rethrow_exception(failure);
        } catch (const CancelledError&) {
        } catch (const VoiceCloudFailure& error) {
            // A transient failure keeps the target for the next attempt; any other clears it, so
            // the next one is computed afresh.
            if (!error.isTransient()) m_pendingRenewalTarget.reset();
            m_state.renewalProblem = error.message();
            fetchSnapshot = error.isTransient();
        } catch (...) {
            m_pendingRenewalTarget.reset();
            m_state.renewalProblem = renewalFailed;
        }
        publish();
    }
    // After a transient failure it is unclear here whether the hold was extended, so the session
    // is read back. This await stands outside the handlers because C++ forbids co_await in a catch
    // block.
    if (fetchSnapshot) {
        std::optional<VoiceCloudSession> snapshot;
        try {
            const VoiceCloudClient voice = client();
            snapshot = co_await voice.snapshot(session.id, stop);
        } catch (...) {}
        // A failed snapshot read is ignored, and the renewal problem set above stays shown.
        if (!self) co_return;
        const std::optional<qint64> version = snapshot ? snapshot->holdVersion : std::nullopt;
        if (snapshot && snapshot->state == u"open" && snapshot->talkPolicy && snapshot->talkPolicy->isValid() && version
            && shown() && *version >= m_holdVersion.value_or(0)) {
            adoptHold(snapshot->expiry(), snapshot->reservedCredits, std::nullopt, version, session.id, run);
            m_state.session = *snapshot;
            const VoiceCloudSession adopted = *snapshot;
            m_work.openCloudVoice().update(session.id, [adopted](CloudVoiceOpenSessions::Entry& entry) {
                entry.reservedSeconds = adopted.reservedSeconds;
                entry.reservedCredits = adopted.reservedCredits;
            });
            publish();
        }
    }
    // Without this match, a late finish could clear the handle of a renewal that belongs to a
    // later session.
    if (self && m_runID == run && m_state.session && m_state.session->id == session.id) m_renewalTask = {};
}

} // namespace vellora
