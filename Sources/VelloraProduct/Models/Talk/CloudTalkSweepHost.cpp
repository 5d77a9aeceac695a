/*
 * Lets a recovery sweep read and update a CloudTalkModel through the TalkSweepHost interface
 * without keeping that model alive. recoverySweep builds a SweepHost in its own coroutine frame
 * and awaits TalkRecoverySweep::sweep with it. Each method that needs the engine tests the
 * QPointer anew, because the model may be destroyed while the sweep is suspended. Writes to the
 * engine's m_state are followed by publish, so the two belong together in a new setter.
 */
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"

#include <QPointer>

namespace vellora {

// The recovery sweep's view of the engine. It holds the engine weakly: once
// the engine is gone every reading says "nothing runs" and no run matches,
// so the sweep only finishes the ledger items it already started.
class CloudTalkModel::SweepHost final : public TalkSweepHost {
public:
    SweepHost(QPointer<CloudTalkModel> engine, VoiceContext& context) : m_engine(std::move(engine)), m_context(context) {}

    VoiceContext& context() const override { return m_context; }
    // There is no empty client to return, so a missing engine ends in the signed-out failure. A
    // caller has to be ready for an exception here, unlike with the optional readings below.
    VoiceCloudClient client() const override {
        if (!m_engine) throw VoiceCloudFailure::signedOut();
        return m_engine->client();
    }
    QUuid currentRun() const override { return m_engine ? m_engine->m_runID : QUuid(); }
    bool isBusy() const override { return m_engine && m_engine->isBusy(); }
    std::optional<VoiceCloudSession> shownSession() const override { return m_engine ? m_engine->m_state.session : std::nullopt; }
    // Asks the context's voice work, not the engine, so the answer does not depend on the engine
    // still being there.
    std::optional<QString> recordingSessionID() const override { return m_context.voiceWork().cloudRecordingSessionID(); }
    std::optional<TalkPendingContinuation> pendingContinuation() const override {
        return m_engine ? m_engine->m_state.pendingContinuation : std::nullopt;
    }
    std::optional<TalkPendingContinuation> currentPendingContinuation(const QString& tenantID,
                                                                      const QString& userID) const override {
        return m_engine ? m_engine->currentPendingContinuation(tenantID, userID) : std::nullopt;
    }
    void clearPendingContinuation() override {
        if (!m_engine) return;
        m_engine->m_state.pendingContinuation.reset();
        m_engine->publish();
    }
    std::optional<VoiceCloudCloseReceipt> receipt() const override { return m_engine ? m_engine->m_state.receipt : std::nullopt; }
    std::vector<VoiceCloudCloseReceipt> completedReceipts() const override {
        return m_engine ? m_engine->m_completedReceipts : std::vector<VoiceCloudCloseReceipt>{};
    }
    // Unlike the setters that write m_state, this extends the engine's own list and does not
    // publish.
    void appendCompletedReceipt(const VoiceCloudCloseReceipt& receipt) override {
        if (m_engine) m_engine->m_completedReceipts.push_back(receipt);
    }
    void showReceipt(const VoiceCloudCloseReceipt& receipt) override {
        if (!m_engine) return;
        m_engine->m_state.receipt = receipt;
        m_engine->publish();
    }
    void showSession(const VoiceCloudSession& session) override {
        if (!m_engine) return;
        m_engine->m_state.session = session;
        m_engine->publish();
    }
    void setBalance(qint64 balance) override {
        if (!m_engine) return;
        m_engine->m_state.balance = balance;
        m_engine->publish();
    }
    void setStatus(const QString& status) override {
        if (m_engine) m_engine->setStatus(status);
    }
    QDateTime now() const override { return m_engine ? m_engine->now() : QDateTime::currentDateTimeUtc(); }
    void offerEvidence(const QString& name, const QVariantMap& values) override {
        if (m_engine && m_engine->m_evidenceSink) m_engine->m_evidenceSink(name, values);
    }

private:
    QPointer<CloudTalkModel> m_engine;
    // A plain reference, so the context must outlive the host and with it the whole sweep.
    VoiceContext& m_context;
};

QCoro::Task<> CloudTalkModel::recoverySweep(QPointer<CloudTalkModel> engine, VoiceContext& context, QString tenantID,
                                            QString userID) {
    if (!engine) co_return;
    // The host lives in this coroutine's frame, so the reference handed to sweep stays valid
    // across suspensions until the co_await below has finished.
    SweepHost host(std::move(engine), context);
    co_await TalkRecoverySweep::sweep(host, std::move(tenantID), std::move(userID));
}

} // namespace vellora
