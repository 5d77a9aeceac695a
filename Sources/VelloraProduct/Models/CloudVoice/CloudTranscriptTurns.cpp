/*
 * Folds transcription events into a list of turns keyed by item identifier: a delta or completion
 * looks its item up first and adds a turn at the end only when there is none yet and the cap
 * leaves room.
 */
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptTurns.h"

#include "VelloraSupport/Utf8.h"

#include <algorithm>

namespace vellora {

CloudTranscriptTurns::Turn* CloudTranscriptTurns::find(const QString& itemID) {
    auto it = std::find_if(m_turns.begin(), m_turns.end(), [&](const Turn& t) { return t.itemID == itemID; });
    return it == m_turns.end() ? nullptr : &*it;
}

void CloudTranscriptTurns::delta(const QString& itemID, const QString& text) {
    if (Turn* turn = find(itemID)) {
        // The character count is taken before the append, so a delta that
        // joins the last character (a combining mark) is counted once.
        if (!turn->completed && utf8::graphemeCount(turn->text) < growingTextLimit) turn->text.append(text);
    } else if (qsizetype(m_turns.size()) < maximumTurns) {
        m_turns.push_back({itemID, text, false, std::nullopt});
    }
}

void CloudTranscriptTurns::complete(const QString& itemID, const QString& transcript, std::optional<double> usageSeconds) {
    Turn turn{itemID, transcript, true, usageSeconds};
    // Replacing in place keeps the turn's position and still works at the cap; a second completion
    // for an item overwrites the first.
    if (Turn* existing = find(itemID))
        *existing = std::move(turn);
    else if (qsizetype(m_turns.size()) < maximumTurns)
        m_turns.push_back(std::move(turn));
}

bool CloudTranscriptTurns::allCompleted() const {
    // True for an empty list too.
    return std::all_of(m_turns.begin(), m_turns.end(), [](const Turn& t) { return t.completed; });
}

} // namespace vellora
