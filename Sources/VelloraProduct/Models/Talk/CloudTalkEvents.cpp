// The peer's and the service's events of a conversation, and the intake of
// the assistant's tool calls.
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include "VelloraProduct/Models/Talk/CloudTalkLog.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Talk/TalkGraphemes.h"
#include "VelloraProduct/Models/Talk/TalkTranscriptText.h"

#include <QMetaEnum>
#include <QPointer>
#include <QRegularExpression>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Measured in graphemes and checked before a delta is added, so a line can pass 20,000 by the
// length of its last delta.
constexpr qsizetype maximumLineCharacters = 20'000;
// Applies only while the session has no talk policy. With a policy, append() puts no limit on the
// number of lines.
constexpr size_t maximumLinesWithoutPolicy = 1000;
const QString droppedSentence =
    QStringLiteral("The connection to the voice service dropped, so the conversation ended. Your notes were kept.");

QString phaseName(CloudTalkModel::Phase phase) {
    return QString::fromLatin1(QMetaEnum::fromType<CloudTalkModel::Phase>().valueToKey(int(phase)));
}

// The pattern is anchored, so the whole ID must match: 1 to 200 letters, digits, underscores or
// hyphens. "call_7-a" passes, while an empty ID or one with a space fails. The static is built
// once, on first use.
const QRegularExpression& callIDPattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_-]{1,200}"_s));
    return pattern;
}

// Decides only how a tool name is logged. relay() still records and relays a call whose name fails
// this pattern.
const QRegularExpression& namePattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[a-z][a-z0-9_]{0,63}"_s));
    return pattern;
}

} // namespace

// Binds the loop to one run and one transport generation. A later connection needs its own call
// with its own feed, because this loop ends as soon as either ID differs from the model's.
void CloudTalkModel::runEventLoop(std::shared_ptr<TalkEventFeed> feed, QUuid run, QUuid generation) {
    // One coroutine per connection takes the events one at a time and awaits
    // each one's handling, a finishing included, before the next.
    m_eventTask =
        SharedTask<bool>::start([self = QPointer(this), feed = std::move(feed), run, generation]() -> QCoro::Task<bool> {
            while (true) {
                std::optional<LiveVoicePeerEvent> event = co_await TalkEventFeed::next(feed);
                // The model may be destroyed or moved to another run or connection while the loop
                // waits, so self is tested before its members are read. An event taken after such
                // a change is discarded, not handled.
                if (!event || !self || self->m_runID != run || self->m_transportGeneration != generation) co_return true;
                co_await self->receive(std::move(*event), run);
            }
        });
}

// Handles one event to its end before the loop takes the next. A case that awaits, such as a lost
// connection, therefore holds back later events until its finishing is done.
QCoro::Task<> CloudTalkModel::receive(LiveVoicePeerEvent event, QUuid run) {
    if (m_runID != run) co_return;
    using C = LiveVoicePeerEvent::Case;
    switch (event.kind) {
    case C::message: {
        // Stays empty when the bytes cannot be parsed. The failure is logged, the event is dropped
        // and the loop goes on, so one unreadable message does not end the conversation.
        std::optional<LiveServerEvent> parsed;
        try {
            parsed = LiveServerEvent::parse(event.bytes);
        } catch (const std::exception& error) {
            m_log.error("Cloud Talk event could not be read: ", ErrorValue(error, false));
        }
        if (parsed) co_await handle(std::move(*parsed), run);
        co_return;
    }
    case C::inputLevel:
        if (m_state.phase == Phase::live) {
            // A muted conversation shows level 0 even if the peer still reports sound.
            m_state.level = m_state.muted ? 0 : event.level;
            publish();
        }
        co_return;
    case C::channelOpen:
        m_log.info("Cloud Talk data channel open");
        co_return;
    case C::connected:
        m_log.info("Cloud Talk media connected");
        // A running timer means this is a recovery and not the first connect. It must be cancelled
        // here, or it would go on to end a conversation that has come back.
        if (m_interruptionTask.isRunning()) {
            m_interruptionTask.cancel();
            m_interruptionTask = {};
            m_state.reconnecting = false;
            m_log.notice("Cloud Talk media recovered");
            // startInterruption() replaced the status with the reconnecting text, so the text for
            // the current mute state is put back. Outside the live phase the status belongs to
            // another step and is left alone.
            if (m_state.phase == Phase::live)
                m_state.status = m_state.muted ? QStringLiteral("Muted \u00b7 The conversation keeps running and using credits")
                                               : QStringLiteral("Listening");
            publish();
        }
        co_return;
    case C::interrupted:
        // A repeated interruption does not restart the grace period: the time runs from the first
        // one.
        if (m_state.phase == Phase::live && !m_interruptionTask.isRunning()) startInterruption(run);
        co_return;
    case C::disconnected:
    case C::channelClosed:
        co_await connectionLost();
        co_return;
    }
}

// Gives the media interruptionGrace seconds to recover. The connected event cancels the timer; if
// it runs out, the conversation finishes as failed with the reason "connection_lost".
void CloudTalkModel::startInterruption(QUuid run) {
    m_log.error("Cloud Talk media interrupted; waiting ", Public(m_options.interruptionGrace), " s for it to recover");
    m_state.reconnecting = true;
    setStatus(QStringLiteral("Reconnecting\u2026 The conversation resumes if the connection comes back."));
    m_interruptionTask = TaskHandle::start([self = QPointer(this), run, grace = m_options.interruptionGrace,
                                            sleep = m_options.sleep](std::stop_token stop) -> QCoro::Task<> {
        co_await sleep(grace, stop);
        // Each test covers something that can happen during the sleep: cancellation, destruction
        // of the model, a new run, an ending already under way, or a recovery that cleared the
        // reconnecting flag.
        if (stop.stop_requested() || !self || self->m_runID != run || self->m_state.phase != Phase::live
            || !self->m_state.reconnecting)
            co_return;
        self->m_log.error("Cloud Talk media did not recover within ", Public(grace), " s");
        // The finishing outlives this timer: it cancels the timer itself.
        const auto finishing = [](QPointer<CloudTalkModel> model, QUuid run) -> QCoro::Task<> {
            const QString reason = QStringLiteral("connection_lost");
            const Outcome dropped = Outcome::failed(droppedSentence);
            const std::optional<double> provider = model ? model->m_state.providerSeconds : std::nullopt;
            if (model) co_await model->finish(run, reason, provider, dropped, false);
        };
        // Started without being awaited. The model and run go in as parameters, which are held in
        // the new coroutine's own frame, so it does not depend on the timer's frame after that is
        // gone.
        finishing(self, run);
    });
}

QCoro::Task<> CloudTalkModel::connectionLost() {
    // While the transport is being replaced, losing the old connection is part of the plan. It
    // only releases whoever waits for the close and does not end the conversation.
    if (m_closingForContinuation) {
        resumeClose(std::nullopt);
        co_return;
    }
    CloudTalkLog::connectionLost(m_log, phaseName(m_state.phase));
    // The phase decides who must hear of the loss: finalizing releases the close waiter with no
    // event, live runs the full finishing, and connecting makes the pending start fail. In other
    // phases nothing depends on the connection.
    switch (m_state.phase) {
    case Phase::finalizing:
        resumeClose(std::nullopt);
        break;
    case Phase::live: {
        const QUuid run = m_runID;
        const QString reason = QStringLiteral("connection_lost");
        const Outcome dropped = Outcome::failed(droppedSentence);
        const std::optional<double> provider = m_state.providerSeconds;
        co_await finish(run, reason, provider, dropped, false);
        break;
    }
    case Phase::connecting:
        resumeStart(false);
        break;
    default:
        break;
    }
}

QCoro::Task<> CloudTalkModel::handle(LiveServerEvent event, QUuid run) {
    using C = LiveServerEvent::Case;
    switch (event.kind) {
    case C::sessionStarted:
        CloudTalkLog::sessionStarted(m_log, event.sessionID);
        resumeStart(true);
        break;
    case C::sessionClosed:
        co_await sessionClosed(std::move(event), run);
        break;
    case C::usageUpdated:
        // An update without seconds keeps the last known value, which finishing later passes on in
        // the close report.
        if (event.seconds) {
            m_state.providerSeconds = event.seconds;
            publish();
        }
        break;
    case C::inputTranscriptDelta:
        append(VoiceTranscriptSpeaker::user, event.text);
        break;
    case C::outputTranscriptDelta:
        append(VoiceTranscriptSpeaker::assistant, event.text);
        break;
    case C::functionCall:
        relay(event.callID, event.name, event.arguments, run);
        break;
    case C::error:
        providerError(event);
        break;
    case C::inputMuted:
        answerMute(true);
        break;
    case C::inputUnmuted:
        answerMute(false);
        break;
    case C::sessionUpdated:
    case C::delegationCreated:
    case C::responseEvent:
    case C::unknown:
        CloudTalkLog::eventIgnored(m_log, event.kind);
        break;
    }
}

QCoro::Task<> CloudTalkModel::sessionClosed(LiveServerEvent event, QUuid run) {
    // The provider's last figure is stored before the phase is looked at, so it is kept whichever
    // branch follows.
    if (event.seconds) {
        m_state.providerSeconds = event.seconds;
        publish();
    }
    const CloseEvent close{event.reason, event.seconds};
    if (m_closingForContinuation) {
        resumeClose(close);
        co_return;
    }
    CloudTalkLog::sessionClosed(m_log, event.reason, event.seconds);
    switch (m_state.phase) {
    case Phase::connecting:
        resumeStart(false);
        break;
    case Phase::finalizing:
        resumeClose(close);
        break;
    case Phase::live: {
        const auto end = conversationEnd();
        // More than five seconds must remain. With the end at 12:00:10, a close at 12:00:04 leaves
        // 6000 ms and counts as early, while one at 12:00:05 leaves exactly 5000 ms and does not.
        const bool early = end && now().msecsTo(*end) > 5000;
        const bool held = m_state.session && m_state.session->talkPolicy
                          && heldSeconds(*m_state.session) >= m_state.session->talkPolicy->transportSafetySeconds;
        // An expired transport is not necessarily the end of the conversation. beginContinuation()
        // stands last so that it is tried only when the other conditions hold; if it returns
        // false, control falls through to the normal finishing.
        if (event.reason == u"expired" && canContinueTransport() && (early || held) && beginContinuation(run, true)) co_return;
        const QString reason = event.reason.value_or(QStringLiteral("remote_closed"));
        const Outcome closed = remoteCloseOutcome(event.reason);
        const std::optional<double> provider = event.seconds;
        co_await finish(run, reason, provider, closed, false);
        break;
    }
    default:
        break;
    }
}

void CloudTalkModel::providerError(const LiveServerEvent& event) {
    m_log.error("Cloud Talk provider error: code=", Public(event.code.value_or(QString())),
                " clientEvent=", Hashed(event.clientEventID.value_or(QString())), " phase=", Public(phaseName(m_state.phase)));
    // An error while live only changes the status, and the conversation goes on. While connecting
    // it also fails the start, so the waiter does not stay suspended.
    if (m_state.phase == Phase::live) {
        setStatus(u"The voice service reported a problem ("_s + event.code.value_or(u"error"_s)
                  + u"). The conversation continues.");
    } else if (m_state.phase == Phase::connecting) {
        setStatus(QStringLiteral("The voice service refused the session."));
        resumeStart(false);
    }
}

// Adds a transcript delta to the last line or opens a new one. Deltas are still accepted while
// finalizing or replacing the transport, since text can arrive after the end was requested.
void CloudTalkModel::append(VoiceTranscriptSpeaker speaker, const QString& text) {
    if (text.isEmpty()) return;
    if (m_state.phase != Phase::live && m_state.phase != Phase::finalizing && !m_closingForContinuation) return;
    if (!m_state.lines.empty()) {
        Line& last = m_state.lines.back();
        // A line grows only while the same speaker continues, it lies after the frozen history, it
        // has room and startsBelowActivity() does not call for a new line. The plain size is
        // tested first because it cannot be below the grapheme count: 24,000 units forming 12,000
        // surrogate pairs still fit, and short lines skip the costly split.
        if (last.speaker == speaker && last.id > m_frozenHistoryThrough
            && (last.received.size() < maximumLineCharacters
                || qsizetype(TalkGraphemes::all(last.received).size()) < maximumLineCharacters)
            && !startsBelowActivity(last, text, m_state.changes)) {
            last.append(text);
            publish();
            return;
        }
    }
    const bool policy = m_state.session && m_state.session->talkPolicy;
    // Without a policy, a delta with no real text may extend a line but not open one, and once
    // 1000 lines exist no further line is opened.
    if (!policy && (m_state.lines.size() >= maximumLinesWithoutPolicy || !TalkTranscriptText::hasText(text))) return;
    ++m_lineSequence;
    m_state.lines.emplace_back(m_lineSequence, speaker, text);
    publish();
}

// Hands the result to the waiting start. If none waits yet, the result is latched while
// connecting, so an answer that comes before the wait is not lost. The exchange empties the member
// before resuming, so a waiter is resumed once.
void CloudTalkModel::resumeStart(bool started) {
    if (m_startWaiter) {
        std::exchange(m_startWaiter, {})->resume(started);
        return;
    }
    if (m_state.phase == Phase::connecting) m_startLatch = started;
}

void CloudTalkModel::resumeClose(std::optional<CloseEvent> event) {
    // The timeout is cancelled first, so it cannot fire for a wait that is now answered.
    m_closeTimer.cancel();
    m_closeTimer = {};
    if (m_closeWaiter) {
        std::exchange(m_closeWaiter, {})->resume(std::move(event));
        return;
    }
    // Kept for waitForClose() only while a close is under way. At other times the event is
    // dropped, so it cannot answer a later close.
    if (m_state.phase == Phase::finalizing || m_closingForContinuation) m_closeLatch = std::move(event);
}

void CloudTalkModel::answerMute(bool muted) {
    // Only an answer matching the requested direction resolves the wait. A late "muted" must not
    // confirm an unmute, as that would open the microphone without consent from the service.
    if (m_state.changingMute && m_muteChange == muted) {
        resumeMute(true);
        return;
    }
    m_log.notice("Cloud Talk ignored a mute answer for the other direction: muted=", Public(muted));
}

// --- Tool-call intake ---------------------------------------------------------------

void CloudTalkModel::relay(const QString& callID, const QString& name, const QString& arguments, QUuid run) {
    // A call is taken only in a live conversation with a session and a peer. During a transport
    // change or an ending it is dropped without a trace in the changes.
    if (m_closingForContinuation || m_state.phase != Phase::live || !m_state.session || !m_peer) return;
    const QUuid generation = m_transportGeneration;
    if (!callIDPattern().match(callID).hasMatch()) return;
    // With a talk policy the ID is qualified by the session, so the same call ID from two sessions
    // of one conversation gives two changes and is not taken for a repeat.
    const QString changeID = m_state.session->talkPolicy ? qualifiedCallID(m_state.session->id, callID) : callID;
    if (change(changeID)) {
        m_log.error("Cloud Talk ignored a function call with an invalid or repeated id");
        return;
    }
    const std::optional<VoiceCloudTool> tool = VoiceCloudTool::fromRawValue(name);
    const bool wellFormed = namePattern().match(name).hasMatch();
    m_log.notice("Cloud Talk function call: tool=", Public(wellFormed ? name.left(32) : u"malformed"_s), " call=", Hashed(callID),
                 " known=", Public(tool.has_value()));
    const std::vector<LibraryNote>& library = m_context.notes();
    // The lookup captures the library by reference, so it may be used only during this call. For a
    // note that is not in the library it yields no title.
    const TalkToolSubject subject =
        TalkToolSubject::read(tool, arguments.toUtf8(), [&library](const QString& noteID) -> std::optional<QString> {
            for (const LibraryNote& note : library)
                if (note.id == noteID) return note.title;
            return std::nullopt;
        });
    // Recorded before the relay starts, so a repeat of the same ID is recognised even while this
    // call waits in the chain. The change is tied to the last transcript line, or to 0 when there
    // is none yet.
    m_state.changes.emplace_back(changeID, tool, name.left(64), Change::State::running, std::vector<Change::NoteReference>{},
                                 std::nullopt, subject, m_state.lines.empty() ? 0 : m_state.lines.back().id, m_state.session->id);
    ++m_state.pendingOutputs;
    publish();

    // Run and generation are fixed at intake, because the call may wait behind others and the
    // model may have moved on by the time it is performed.
    TalkToolCall call{changeID, callID, tool, name, arguments, run, *m_state.session, m_peer, generation};
    std::optional<SharedTask<bool>> previous = m_relayChain;
    // Calls are relayed one at a time, in the order they came in.
    m_relayChain = SharedTask<bool>::start(
        [self = QPointer(this), previous, call = std::move(call), relay = m_options.relay]() -> QCoro::Task<bool> {
            if (previous) co_await previous->result();
            // Checked after the wait for the previous call: a call queued in an ended run is
            // skipped when a new run has begun.
            if (!self || self->m_runID != call.run) co_return false;
            TalkRelayHost& host = *self;
            co_await relay->perform(call, host);
            co_return true;
        });
}

} // namespace vellora
