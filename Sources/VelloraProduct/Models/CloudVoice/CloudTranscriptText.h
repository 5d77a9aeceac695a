#pragma once

#include "VelloraProduct/Models/CloudVoice/CloudTranscriptTurns.h"

#include <QString>
#include <vector>

namespace vellora {

// The turns of a live transcription as last published, with their
// transcript kept across changes: most changes only grow the open turn, so
// the text is left as it is while the completed turns that hold words stay
// the same, extended when completions follow them, and rebuilt otherwise.
// Always equal to join(turns()). Plain value; one thread.
class CloudTranscriptText {
public:
    using Turn = CloudTranscriptTurns::Turn;

    // The completed turns that hold words, untrimmed, joined by a blank line.
    static QString join(const std::vector<Turn>& turns);

    // Takes the turns of a change, copying only those that changed.
    void update(const std::vector<Turn>& turns);
    void clear();

    const std::vector<Turn>& turns() const noexcept { return m_turns; }
    const QString& text() const noexcept { return m_text; }

private:
    std::vector<Turn> m_turns;
    QString m_text;
};

} // namespace vellora
