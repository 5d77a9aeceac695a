/*
 * Decides whether a change may be applied to a Talk turn and computes the outcome without
 * modifying the turn or epoch passed in. applyTalkTurnChange turns away finalized turns, then
 * dispatches on the kind of change, and refusals are thrown as VoiceTalkError. The returned step
 * holds an updated copy of the turn and, where needed, a new epoch checkpoint or a settlement. A
 * settlement does not finalize the step's turn by itself; settledTalkTurn does that, adding
 * transcript, outcome and reason.
 */
#include "VelloraSessionCore/VoiceTalkTurnRules.h"

#include "VelloraSupport/RecordJson.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSupport/Utf8.h"

#include <algorithm>

namespace vellora {

namespace {

constexpr qint64 maxSourceBytes = 86400000; // 30 minutes of 16 kHz mono PCM16
constexpr qsizetype maxReasonBytes = 1024;
constexpr qsizetype maxTranscriptBytes = 262144;
constexpr qsizetype maxGeneratedBytes = 32768;
constexpr qsizetype maxSections = 64;
constexpr qsizetype maxSectionBytes = 4096;
constexpr qint64 maxFrames = 11520000;

VoiceTalkError invalid(const char* message) { return VoiceTalkError::invalid(QString::fromUtf8(message)); }

// A PCM16 sample takes two bytes, so an odd length would cut one in half: 3200 passes, 3201 does
// not. Both 0 and the maximum itself are accepted.
bool wholeSamples(qint64 bytes) { return bytes >= 0 && bytes <= maxSourceBytes && bytes % 2 == 0; }

using K = VoiceTalkTurnKind;
using S = VoiceTalkTurnState;
using C = VoiceTalkTurnChange;

VoiceTalkTurnStep audioRange(const VoiceTalkTurn& turn, const C::AudioRange& change, const VoiceTalkEpoch* epoch) {
    const VoiceTalkAudioRange& range = change.range;
    // The range must start exactly at the byte reserved when the turn was created. A failed turn
    // is let in as well, so one that failed before its audio was saved can still receive its
    // range, but a range already present is never replaced.
    if (turn.kind != K::userAudio || turn.audioRange || (turn.state != S::capturing && turn.state != S::failed) || !turn.epochID
        || !turn.startByte || range.startByte != *turn.startByte)
        throw invalid("This audio range does not match its reserved Talk turn.");
    // Must come before the epoch is dereferenced below.
    if (!epoch) throw VoiceTalkError::missing();
    // Closed and interrupted epochs pass here, since audio they have already committed may still
    // be assigned to a turn.
    if (epoch->ownerToken != change.ownerToken || epoch->state == VoiceTalkEpochState::preparing)
        throw invalid("This audio range does not match the Talk epoch owner.");
    if (!wholeSamples(range.startByte) || !wholeSamples(range.endByte) || !wholeSamples(range.checkpointBytes))
        throw invalid("Talk audio must fit within a committed 30-minute PCM16 source.");
    talkDigest(range.rangeSHA256);
    talkDigest(range.checkpointSHA256);
    talkReason(range.reason);
    // The range may not be empty and may end exactly at the checkpoint: 3200 to 6400 fits a
    // checkpoint of 6400 but not one of 6398.
    if (!(range.startByte < range.endByte && range.endByte <= range.checkpointBytes))
        throw invalid("The complete utterance must fit inside committed audio.");

    VoiceTalkTurnStep step{turn, std::nullopt, std::nullopt};
    const VoiceTalkCheckpoint committed{range.checkpointBytes, range.checkpointSHA256};
    // A range can bring a longer committed prefix than the epoch has. With the epoch at 6400 bytes
    // and a range checkpoint of 9600, an active epoch advances to 9600 through the step. At equal
    // length the digests must match, and a shorter checkpoint leaves the epoch's own unchanged.
    if (!epoch->checkpoint || epoch->checkpoint->bytes < range.checkpointBytes) {
        if (epoch->state != VoiceTalkEpochState::active)
            throw invalid("An audio range cannot extend a closed epoch's committed prefix.");
        talkCheckpoint(committed, epoch->checkpoint);
        step.epochCheckpoint = committed;
    } else if (epoch->checkpoint->bytes == range.checkpointBytes && epoch->checkpoint->sha256 != range.checkpointSHA256) {
        throw invalid("The committed audio digest changed.");
    }
    step.turn.audioRange = range;
    step.turn.state = S::transcribing;
    // Drops the reason left over from an earlier failure.
    step.turn.reason.reset();
    return step;
}

VoiceTalkTurnStep assistantText(const VoiceTalkTurn& turn, const C::AssistantText& change) {
    // Conditions are gathered into one flag so that all of them end in the same message.
    // generatedText must still be unset, so an answer is recorded once.
    bool valid = turn.kind == K::assistant && turn.state == S::generating && !turn.generatedText
                 && utf8::byteLength(change.text) <= maxGeneratedBytes && change.sections.size() <= maxSections;
    QString joined;
    for (const QString& section : change.sections) {
        const qsizetype bytes = utf8::byteLength(section);
        // An empty section would not show up in the joined text, so this check is what catches it.
        // An empty answer with no sections at all is accepted.
        valid = valid && bytes >= 1 && bytes <= maxSectionBytes;
        joined += section;
    }
    // Byte for byte: a canonically equivalent but differently written text
    // would not be what is spoken.
    if (!valid || joined.toUtf8() != change.text.toUtf8())
        throw invalid("Assistant speech sections must preserve the complete bounded response exactly.");
    VoiceTalkTurnStep step{turn, std::nullopt, std::nullopt};
    step.turn.generatedText = change.text;
    step.turn.speechSections = change.sections;
    step.turn.state = S::ready;
    return step;
}

VoiceTalkTurnStep finishAssistant(const VoiceTalkTurn& turn, const C::FinishAssistant& change) {
    if (turn.kind != K::assistant) throw invalid("Only an assistant turn has speech playback to finish.");
    // The turn's state is not tested here, so a turn still generating can be finished too.
    talkReason(change.reason);
    const qint64 sections = turn.speechSections.size();
    // With three sections and one completed, only sectionIndex 1 is accepted. Once all sections
    // are complete there is nothing left to interrupt.
    if (const auto& i = change.interruption) {
        if (i->sectionIndex != turn.completedSectionCount || turn.completedSectionCount >= sections || i->totalFrames < 1
            || i->totalFrames > maxFrames || i->estimatedFrames < 0 || i->estimatedFrames > i->totalFrames)
            throw invalid("Interruption progress must belong to the first incomplete speech section.");
    }
    VoiceTalkTurnStep step{turn, std::nullopt, std::nullopt};
    step.turn.interruption = change.interruption;
    // The test for generatedText matters while the turn is still generating: it then has 0 of 0
    // sections played and would otherwise count as completed. An interruption that passed the
    // check above always yields interrupted, as the count is below the number of sections.
    const bool complete = turn.generatedText && turn.completedSectionCount == sections;
    step.settlement = VoiceTalkSettlement{
        turn.playedText(), complete ? VoiceTalkTurnOutcome::completed : VoiceTalkTurnOutcome::interrupted, change.reason};
    return step;
}

} // namespace

void talkDigest(const QString& text) {
    // Upper-case digits are refused because digests are compared as text, where "AB" and "ab"
    // differ.
    const bool valid =
        text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        });
    if (!valid) throw invalid("A lowercase SHA-256 source digest is required.");
}

void talkReason(const QString& text) {
    // Measured in UTF-8 bytes, not characters, so "é" as a single code point counts as two.
    const qsizetype bytes = utf8::byteLength(text);
    if (bytes < 1 || bytes > maxReasonBytes) throw invalid("A bounded Talk completion or failure reason is required.");
}

void talkCheckpoint(const VoiceTalkCheckpoint& next, const std::optional<VoiceTalkCheckpoint>& current) {
    if (!wholeSamples(next.bytes)) throw invalid("Talk audio must fit within a committed 30-minute PCM16 source.");
    talkDigest(next.sha256);
    // The first checkpoint of an epoch has nothing to be compared with.
    if (!current) return;
    // Repeating the current checkpoint is allowed. From 6400 bytes, 6398 is refused, 6400 needs
    // the same digest, and 6402 may bring a new one.
    if (next.bytes < current->bytes || (next.bytes == current->bytes && next.sha256 != current->sha256))
        throw invalid("The committed Talk audio prefix cannot move backward or change its digest.");
}

VoiceTalkTurnStep applyTalkTurnChange(const VoiceTalkTurn& turn, const VoiceTalkTurnChange& change, const VoiceTalkEpoch* epoch) {
    // Tested before the dispatch, so it holds for every change, even one that is malformed itself.
    if (turn.state == S::finalized) throw VoiceTalkError::closed();
    return std::visit(
        record::Overloaded{
            [&](const C::AudioRange& c) { return audioRange(turn, c, epoch); },
            [&](const C::UserTranscript& c) {
                // Only the upper length is limited, so an empty transcript settles the turn as
                // well.
                if (turn.kind != K::userAudio || turn.state != S::transcribing || !turn.audioRange
                    || utf8::byteLength(c.text) > maxTranscriptBytes)
                    throw invalid("Commit the complete saved audio range before final transcription.");
                return VoiceTalkTurnStep{
                    turn, VoiceTalkSettlement{c.text, VoiceTalkTurnOutcome::completed, QStringLiteral("transcribed")},
                    std::nullopt};
            },
            [&](const C::AssistantText& c) { return assistantText(turn, c); },
            [&](const C::SpeechSection& c) {
                // Sections are acknowledged strictly in order. With two of three played, only
                // index 2 is accepted and the count becomes 3; sending index 1 again is refused.
                if (turn.kind != K::assistant || turn.state != S::ready || c.index != turn.completedSectionCount
                    || turn.completedSectionCount >= turn.speechSections.size())
                    throw invalid("Only the next fully played assistant section may be acknowledged.");
                VoiceTalkTurnStep step{turn, std::nullopt, std::nullopt};
                step.turn.completedSectionCount = c.index + 1;
                return step;
            },
            [&](const C::FinishAssistant& c) { return finishAssistant(turn, c); },
            [&](const C::Fail& c) {
                talkReason(c.reason);
                VoiceTalkTurnStep step{turn, std::nullopt, std::nullopt};
                switch (turn.kind) {
                case K::assistant:
                    // A failed answer keeps the sections that were fully played as its text.
                    step.settlement = VoiceTalkSettlement{turn.playedText(), VoiceTalkTurnOutcome::failed, c.reason};
                    break;
                case K::userAudio:
                    // A spoken turn waits in failed for a retry; it does not settle.
                    step.turn.state = S::failed;
                    step.turn.reason = c.reason;
                    break;
                case K::userText:
                    // Stored finalized from its reservation: nothing to fail.
                    throw VoiceTalkError::closed();
                }
                return step;
            },
            [&](const C::RetryTranscription&) {
                // A turn that failed before its range was saved cannot be retried this way; it
                // needs an AudioRange change first.
                if (turn.kind != K::userAudio || turn.state != S::failed || !turn.audioRange)
                    throw invalid("A complete saved audio range is required to retry transcription.");
                VoiceTalkTurnStep step{turn, std::nullopt, std::nullopt};
                step.turn.state = S::transcribing;
                step.turn.reason.reset();
                return step;
            },
            [&](const C::Cancel& c) {
                talkReason(c.reason);
                // A cancelled user turn settles with empty text, whereas an assistant turn keeps
                // what was played.
                const QString text = turn.kind == K::assistant ? turn.playedText() : QString();
                return VoiceTalkTurnStep{turn, VoiceTalkSettlement{text, VoiceTalkTurnOutcome::cancelled, c.reason},
                                         std::nullopt};
            },
        },
        change.value);
}

// The item takes over the turn's id and sequence, which ties the transcript line to its turn and
// position.
VoiceTranscriptItem talkTranscriptItem(const VoiceTalkTurn& turn, const QString& text) {
    return VoiceTranscriptItem{turn.id, turn.sequence,
                               turn.kind == K::assistant ? VoiceTranscriptSpeaker::assistant : VoiceTranscriptSpeaker::user,
                               text};
}

// Works on its own copy and leaves revision and updatedAt alone. Pass the step's turn, not the one
// from before the change, or an interruption recorded by finishAssistant is lost.
VoiceTalkTurn settledTalkTurn(VoiceTalkTurn turn, const VoiceTalkSettlement& settlement) {
    turn.transcript = talkTranscriptItem(turn, settlement.text);
    turn.outcome = settlement.outcome;
    turn.reason = settlement.reason;
    turn.state = S::finalized;
    return turn;
}

} // namespace vellora
