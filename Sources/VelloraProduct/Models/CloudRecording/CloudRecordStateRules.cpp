/*
 * Works out from the published state and the account what the cloud recording model may do and
 * which texts it shows. The functions change nothing and keep no state. canAct() and canRecover()
 * build on canOpen(), while canStart() spells out its own, stricter list. The optional texts are
 * nullopt when there is nothing to show.
 */
#include "VelloraProduct/Models/CloudRecording/CloudRecordStateRules.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraSupport/Utf8.h"

namespace vellora::CloudRecordStateRules {

using namespace Qt::StringLiterals;

namespace {

bool isBusy(Phase phase) { return CloudRecordModel::busy(phase); }

} // namespace

bool canOpen(const State& s, const Account& a) { return !isBusy(s.phase) && !a.local && a.signedIn && !a.libraryWorkRuns; }

bool canAct(const State& s, const Account& a) { return canOpen(s, a) && a.sessionConfirmed; }

// The instruction limit counts UTF-8 bytes, not characters, so "é" uses two; a text exactly at the
// limit passes. A NUL character anywhere blocks the start.
bool canStart(const State& s, const Account& a) {
    return !a.local && a.signedIn && a.sessionConfirmed && !a.needsSignIn && !isBusy(s.phase) && !a.voiceBusy
           && utf8::byteLength(s.instructions) <= CloudRecordModel::maximumInstructionBytes
           && !s.instructions.contains(QChar(u'\0')) && !a.libraryWorkRuns;
}

// Needs a manifest that is not remote only. A missing snapshot does not block recovery, but one
// whose session has left "capturing" does.
bool canRecover(const State& s, const Account& a, bool journalOpen) {
    return canOpen(s, a) && a.sessionConfirmed && journalOpen && s.selectedManifest && !s.selectedManifest->remoteOnly
           && (!s.snapshot || s.snapshot->session.state == u"capturing");
}

// Either source is enough: a live record without a note still falls through to the snapshot's
// result.
bool notesSaved(const State& s) {
    if (s.live && s.live->noteID) return true;
    return s.snapshot && s.snapshot->recordResult && s.snapshot->recordResult->notesSaved();
}

std::optional<QString> runningSessionID(const State& s, const std::optional<VoiceCloudSession>& running) {
    if (isBusy(s.phase) && running) return running->id;
    return std::nullopt;
}

std::optional<QString> holdSummary(const State& s, const std::optional<VoiceCloudSession>& running) {
    if (!isBusy(s.phase) || !running) return std::nullopt;
    return CloudRecordModel::holdText(running->reservedSeconds, running->reservedCredits);
}

// An unconfirmed account hides any history message. While its check still runs there is no problem
// to report, and historyPending() returns true instead.
std::optional<QString> historyProblem(const State& s, const Account& a) {
    if (a.accountUnconfirmed) {
        if (a.accountCheckFailed) return VoiceContext::unconfirmedAccountMessage;
        return std::nullopt;
    }
    if (s.historyMessage.isEmpty()) return std::nullopt;
    return s.historyMessage;
}

bool historyPending(const State& s, const Account& a) {
    if (s.loadingHistory) return true;
    return a.accountUnconfirmed && !a.accountCheckFailed;
}

QString timerText(const State& s) { return CloudRecordModel::clockText(s.seconds); }

// The saved snapshot is used only when there is neither a live record nor a held session, so an
// older transcript cannot show under a new recording that has no turns yet.
QString transcript(const State& s, bool liveSessionHeld) {
    if (!s.live && !liveSessionHeld) {
        if (s.snapshot && s.snapshot->transcript) return s.snapshot->transcript->text;
        return {};
    }
    return s.liveTranscript.text();
}

std::optional<QString> settlementSummary(const State& s) {
    if (!s.live || !s.live->receipt) return std::nullopt;
    return CloudRecordModel::settlementText(*s.live->receipt, s.settling);
}

} // namespace vellora::CloudRecordStateRules
