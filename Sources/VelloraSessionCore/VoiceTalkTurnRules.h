#pragma once

#include "VelloraSessionCore/VoiceTalkEpoch.h"
#include "VelloraSessionCore/VoiceTalkTurn.h"
#include "VelloraSessionCore/VoiceTalkTurnChange.h"

#include <QString>
#include <optional>

// The pure rules of Talk turn changes, for the talk store: which change a
// turn accepts in which state, with which refusal sentence, and what it
// becomes. Nothing here reads or writes storage, stamps times or raises
// revisions; every refusal is a VoiceTalkError.
namespace vellora {

// Validators of talk values; each fails with VoiceTalkError.invalid.
// A digest is exactly 64 characters from 0-9 and a-f.
void talkDigest(const QString& text);
// A reason is 1 to 1,024 UTF-8 bytes (not trimmed).
void talkReason(const QString& text);
// `next` is even, within 0...86,400,000 bytes, has a valid digest and never
// moves the committed prefix backward or changes its digest.
void talkCheckpoint(const VoiceTalkCheckpoint& next, const std::optional<VoiceTalkCheckpoint>& current);

// How a change settles a turn: its transcript text, outcome and reason.
struct VoiceTalkSettlement {
    QString text;
    VoiceTalkTurnOutcome outcome = VoiceTalkTurnOutcome::completed;
    QString reason;
};

struct VoiceTalkTurnStep {
    // The turn with the change's own fields applied (not yet settled).
    VoiceTalkTurn turn;
    // Present when the change finalizes the turn; see settledTalkTurn.
    std::optional<VoiceTalkSettlement> settlement;
    // Present when an audio range extends the epoch's committed prefix: the
    // epoch's new checkpoint.
    std::optional<VoiceTalkCheckpoint> epochCheckpoint;
};

// Applies `change` to `turn` by the turn rules. A finalized turn is closed;
// any other refusal is invalid with the rule's sentence. `epoch` is the
// turn's epoch, needed by an audio range (missing when not given).
VoiceTalkTurnStep applyTalkTurnChange(const VoiceTalkTurn& turn, const VoiceTalkTurnChange& change,
                                      const VoiceTalkEpoch* epoch = nullptr);

// The transcript item a settlement gives the turn: the turn's id and
// sequence, assistant for an assistant turn and user otherwise.
VoiceTranscriptItem talkTranscriptItem(const VoiceTalkTurn& turn, const QString& text);

// The turn finalized with the settlement's item, outcome and reason.
VoiceTalkTurn settledTalkTurn(VoiceTalkTurn turn, const VoiceTalkSettlement& settlement);

} // namespace vellora
