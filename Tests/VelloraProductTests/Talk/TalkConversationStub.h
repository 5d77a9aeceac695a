/*
 * Lets tests drive talk code through plain public members: a test sets the run, the shown session
 * or the ledger-related state, hands the stub over as host, and reads the outcome back from the
 * same members. A relayed call goes in through intake(), which records a change and an owed
 * output; later steps replace that change through updateChange() and append to sent. The notes
 * model and the client come from outside, so effects on the library are real. The shown session
 * has to be set before intake() is called.
 */
#pragma once

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Talk/TalkRecoverySweep.h"
#include "VelloraProduct/Models/Talk/TalkUndo.h"

#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace vellora::test {

// The session the fake realtime routes open.
inline const QString talkSessionID = QStringLiteral("3c9a1f6e-2b4d-4e8a-9c7b-1d2e3f4a5b6c");
// The voice API names accounts by UUID.
inline const QString talkTenant = QStringLiteral("5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f");
inline const QString talkUser = QStringLiteral("7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d");

// A live conversation as the relay, the Undo and the sweep see it: the
// engine's fields as plain members, the real notes model of the fixture
// and its voice client. Sends are recorded with the library's titles at
// the moment of sending.
class ConversationStub final : public TalkUndoHost, public TalkSweepHost {
public:
    struct Sent {
        LiveClientEvent event;
        std::shared_ptr<LiveVoicePeer> peer;
        QStringList libraryTitles;
    };

    ConversationStub(NotesModel& notes, std::function<VoiceCloudClient()> client) : m_notes(notes), m_client(std::move(client)) {}

    // ---- TalkRelayHost / TalkUndoHost
    bool isRunCurrent(const QUuid& r) const override { return r == run; }
    // A call goes stale as soon as the run, the connection or the shown session differs from the
    // one it was taken in with. The test of shown comes before the comparison, so an ended
    // conversation gives false and no empty optional is read.
    bool isCurrent(const TalkToolCall& call) const override {
        return call.run == run && call.sourceGeneration == generation && shown && shown->id == call.sourceSession.id;
    }
    bool isLive() const override { return live; }
    VoiceCloudClient client() const override { return m_client(); }
    VoiceContext& context() const override { return m_notes.voiceContext(); }
    QCoro::Task<> send(LiveClientEvent event, std::shared_ptr<LiveVoicePeer> peer) override {
        // The refusal comes before anything is recorded, so sent holds accepted events only. The
        // exception reaches whoever awaits the task.
        if (refuseSends)
            throw LiveVoicePeerError(QStringLiteral("The voice service does not accept this command in this session."));
        // Titles are gathered in the same step as the event, with no suspension between them, so a
        // test can tell whether a change was already in the library when its output went out.
        QStringList titles;
        for (const auto& note : m_notes.visibleNotes()) titles << note.title;
        sent.push_back({std::move(event), std::move(peer), titles});
        co_return;
    }
    std::optional<TalkChange> change(const QString& id) const override {
        for (const auto& c : changeList)
            if (c.id == id) return c;
        return std::nullopt;
    }
    // Replaces the stored change with the same id. An unknown id is ignored: nothing is added.
    void updateChange(const TalkChange& c) override {
        for (auto& stored : changeList)
            if (stored.id == c.id) {
                stored = c;
                return;
            }
    }
    const std::vector<TalkChange>& changes() const override { return changeList; }
    const std::vector<TalkLine>& lines() const override { return lineList; }
    int frozenHistoryThrough() const override { return frozenThrough; }
    int pendingOutputs() const override { return owed; }
    void setPendingOutputs(int count) override { owed = count; }
    void setStatus(const QString& s) override { status = s; }
    std::optional<VoiceCloudSession> shownSession() const override { return shown; }
    QDateTime now() const override { return clock; }
    // Each call is appended, so a test sees repeated holds too. The session and the run are not
    // kept, and no check against the current run is made here.
    void adoptHold(const std::optional<QDateTime>& end, qint64 holdCredits, std::optional<qint64> billedNow,
                   std::optional<qint64> version, const QString& sessionID, const QUuid& r) override {
        holds.push_back({end, holdCredits, billedNow, version});
        Q_UNUSED(sessionID);
        Q_UNUSED(r);
    }
    QUuid currentRun() const override { return run; }
    bool muted() const override { return isMuted; }

    // ---- TalkSweepHost
    bool isBusy() const override { return busy; }
    std::optional<QString> recordingSessionID() const override { return recording; }
    std::optional<TalkPendingContinuation> pendingContinuation() const override { return continuation; }
    // Both arguments are ignored; the run alone decides. After run is replaced,
    // pendingContinuation() still gives the stored value while this gives none.
    std::optional<TalkPendingContinuation> currentPendingContinuation(const QString&, const QString&) const override {
        if (continuation && continuation->run == run) return continuation;
        return std::nullopt;
    }
    void clearPendingContinuation() override { continuation.reset(); }
    std::optional<VoiceCloudCloseReceipt> receipt() const override { return shownReceipt; }
    std::vector<VoiceCloudCloseReceipt> completedReceipts() const override { return completed; }
    void appendCompletedReceipt(const VoiceCloudCloseReceipt& r) override { completed.push_back(r); }
    void showReceipt(const VoiceCloudCloseReceipt& r) override { shownReceipt = r; }
    void showSession(const VoiceCloudSession& s) override { shown = s; }
    void setBalance(qint64 b) override { balance = b; }

    // A relayed call of the current run and connection, its change added
    // and its output owed, as the engine's intake does.
    // The change id qualifies the provider's call id with the connection.
    TalkToolCall intake(const QString& providerCallID, const QString& name, const QString& arguments) {
        // The fixed prefix stands for the connection: call_1 becomes c1-call_1, while the call
        // keeps call_1 as its provider id.
        const QString callID = QStringLiteral("c1-") + providerCallID;
        // Reads shown without a check, so a session must be set. The run and generation are
        // copied, and replacing either member later makes this call fail isCurrent().
        TalkToolCall call{callID, providerCallID, VoiceCloudTool::fromRawValue(name), name, arguments, run, *shown,
                          peer,   generation};
        // The name comes from the assistant and can have any length; the change keeps 64
        // characters, the call itself the whole name.
        changeList.push_back(TalkChange(callID, call.tool, name.left(64), TalkChange::State::running, {}, std::nullopt, {},
                                        std::nullopt, shown->id));
        ++owed;
        return call;
    }

    // Assigning a new id is how a test ends the run for calls already taken in.
    QUuid run = QUuid::createUuid();
    QUuid generation = QUuid::createUuid();
    bool live = true;
    bool busy = true;
    bool isMuted = false;
    bool refuseSends = false;
    std::optional<VoiceCloudSession> shown;
    std::shared_ptr<LiveVoicePeer> peer;
    std::vector<TalkChange> changeList;
    std::vector<TalkLine> lineList;
    int frozenThrough = 0;
    int owed = 0;
    QString status = QStringLiteral("Listening");
    // Read once and then still, so ages computed from it are exact however long the test takes.
    QDateTime clock = QDateTime::currentDateTimeUtc();
    // In order: end of the hold, credits held, credits billed now, version.
    std::vector<std::tuple<std::optional<QDateTime>, qint64, std::optional<qint64>, std::optional<qint64>>> holds;
    std::optional<QString> recording;
    std::optional<TalkPendingContinuation> continuation;
    std::optional<VoiceCloudCloseReceipt> shownReceipt;
    std::vector<VoiceCloudCloseReceipt> completed;
    std::optional<qint64> balance;
    std::vector<Sent> sent;

private:
    // Held by reference: the model must outlive the stub.
    NotesModel& m_notes;
    // Asked anew for every client() call, so a factory that throws or changes its answer takes
    // effect at once.
    std::function<VoiceCloudClient()> m_client;
};

} // namespace vellora::test
