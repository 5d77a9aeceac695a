/*
 * Takes back an applied note change by sending the service an undo call that names the original
 * call. The coroutine checks the stored change, marks it as undoing, waits for the relay, then
 * reads the change again by its id and records the outcome on it. Session and run are captured
 * before the wait, so that a late answer is tied to the conversation it came from. A receipt and
 * an exception take separate paths, and both clear the undoing mark if the change still exists.
 */
#include "VelloraProduct/Models/Talk/TalkUndo.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Talk/TalkActivityCopy.h"
#include "VelloraProduct/Models/Talk/TalkSessionHold.h"

#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace vellora {

namespace {

using Case = VoiceCloudTool::Case;
using State = TalkChange::State;

} // namespace

TalkUndo::TalkUndo(TalkRelayCall::Options retries) : m_retries(std::move(retries)) {}

bool TalkUndo::canUndo(const std::optional<VoiceCloudTool>& tool) {
    if (!tool) return false;
    // There is no default label, so compilers that check enum switches can point out a case added
    // later. An undo is itself not undoable.
    switch (tool->value()) {
    case Case::createNote:
    case Case::appendNote:
    case Case::updateNote:
    case Case::renameNote:
    case Case::addLabels:
    case Case::removeLabels:
    case Case::trashNote:
    case Case::restoreNote:
    case Case::renameLabel:
    case Case::deleteLabel:
    case Case::pinNote:
    case Case::editNote:
        return true;
    case Case::listNotes:
    case Case::searchNotes:
    case Case::readNote:
    case Case::undoChange:
    case Case::listLabels:
    case Case::listTrash:
    case Case::inspectNote:
    case Case::navigateApp:
    case Case::inspectTalkHistory:
        return false;
    }
    return false;
}

QString TalkUndo::arguments(const QString& changeID) {
    // Building the object through QJsonDocument escapes quotes and backslashes in the id.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("callId"), changeID}}).toJson(QJsonDocument::Compact));
}

// The host is held by reference across the waits and must outlive the task.
QCoro::Task<> TalkUndo::undo(TalkChange change, TalkUndoHost& host) const {
    const QString id = change.id;
    // The passed change supplies only its id, because the caller's copy may be stale.
    std::optional<TalkChange> stored = host.change(id);
    if (!stored || stored->state != State::applied || !canUndo(stored->tool) || stored->notes.empty() || stored->undoing)
        co_return;
    const std::optional<VoiceCloudSession> session = host.shownSession();
    if (!host.isLive() || !session) {
        stored->state = State::undoUnavailable;
        stored->detail = ended;
        host.updateChange(*stored);
        co_return;
    }
    const QUuid run = host.currentRun();
    // Copied before the first wait, so nothing after it reads this object.
    const TalkRelayCall::Options retries = m_retries;
    const DiagnosticLog log{DiagnosticCategory::cloudTalk};

    std::exception_ptr failed;
    std::optional<VoiceCloudToolReceipt> receipt;
    try {
        QSet<QString> noteIDs;
        for (const auto& note : stored->notes) noteIDs.insert(note.id);
        // If this guard throws, the change has not been marked and nothing has been sent; the
        // failure is reported below.
        host.context().guardCloudOrganizationEdits(noteIDs);
        // Set before the first wait: a second call on the main thread then finds the mark and
        // returns.
        stored->undoing = true;
        host.updateChange(*stored);
        TalkUndoHost* target = &host;
        const TalkRelayCall relay([target] { return target->client(); }, [target, run] { return target->isRunCurrent(run); },
                                  retries);
        // Each undo gets a fresh call id of its own; the id of the change travels in the
        // arguments.
        const QString callID = QStringLiteral("undo_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        receipt = co_await relay.send({session->id, callID, QStringLiteral("undo_change"), arguments(id)});
    } catch (...) {
        failed = std::current_exception();
    }

    if (receipt) {
        // The hold is adopted before the change is looked up, so it counts even if the change has
        // since gone.
        if (const auto& hold = receipt->session) {
            const TalkHoldOffer offer = TalkHoldOffer::of(*hold);
            host.adoptHold(offer.end, offer.hold, offer.billedNow, offer.version, session->id, run);
        }
        // The change may have been altered or removed during the wait, so the earlier copy must
        // not be written back.
        stored = host.change(id);
        if (!stored) co_return;
        stored->undoing = false;
        if (receipt->applied()) {
            stored->state = State::undone;
            stored->detail.reset();
            host.updateChange(*stored);
            log.notice("Cloud Talk undo applied: call=", Hashed(id));
            co_await host.context().refresh();
            // The refresh is another wait, and the conversation may have ended meanwhile.
            if (host.isLive())
                host.setStatus(QStringLiteral("Change undone \u00b7 ")
                               + (host.muted() ? QStringLiteral("Muted") : QStringLiteral("Listening")));
        } else if (!receipt->interrupted()) {
            // The state stays applied here and after an interruption, so the user can try again.
            // Without a reported error the sentence says that the note changed since.
            const auto error = receipt->reportedError();
            stored->detail = error ? QStringLiteral("Undo didn\u2019t go through. ")
                                         + TalkActivityCopy::reason(error->first, receipt->reportedErrorLimit(), error->second)
                                   : noteChangedSince;
            host.updateChange(*stored);
        } else {
            stored->detail = QStringLiteral("Undo was interrupted. ")
                             + TalkActivityCopy::reason(QStringLiteral("tool_call_interrupted"), std::nullopt, std::nullopt);
            host.updateChange(*stored);
            co_await host.context().refresh();
        }
        co_return;
    }

    stored = host.change(id);
    if (!stored) co_return;
    // Cleared for every failure, or the check at the top would refuse any later attempt.
    stored->undoing = false;
    try {
        std::rethrow_exception(failed);
    } catch (const VoiceCloudFailure& failure) {
        if (failure.kind().kind == VoiceCloudFailure::Case::sessionClosed) {
            // A closed session cannot run the undo any more, so this state bars further attempts.
            stored->state = State::undoUnavailable;
            stored->detail = endedOnServer;
        } else {
            stored->detail = failure.isTransient() ? mayNotHaveGoneThrough : failure.description();
            // Other failures leave the state applied; all but an invalid request also refresh the
            // session hold.
            if (failure.kind().kind != VoiceCloudFailure::Case::invalidRequest) TalkSessionHold::refresh(host, session->id, run);
        }
        host.updateChange(*stored);
        log.error("Cloud Talk undo failed: call=", Hashed(id), " ", ErrorValue(failure, true));
    } catch (const std::exception& error) {
        // The application's own errors carry a readable description; other exceptions offer only
        // what(), read as UTF-8.
        const auto* described = dynamic_cast<const Error*>(&error);
        stored->detail = described ? described->description() : QString::fromUtf8(error.what());
        host.updateChange(*stored);
        log.error("Cloud Talk undo failed: call=", Hashed(id), " ", ErrorValue(error, false));
    }
}

} // namespace vellora
