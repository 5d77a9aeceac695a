#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace vellora {

// The transcript of a live transcription as turns, one per service item in
// order of its first event: deltas grow an open turn while it holds fewer
// than 20,000 user-perceived characters, a completion replaces the turn by
// the final transcript, and items beyond 10,000 turns are dropped. Plain
// value; one thread.
class CloudTranscriptTurns {
public:
    struct Turn {
        QString itemID;
        QString text;
        bool completed = false;
        std::optional<double> usageSeconds;
        friend bool operator==(const Turn&, const Turn&) = default;
    };

    static constexpr qsizetype maximumTurns = 10'000;
    static constexpr qsizetype growingTextLimit = 20'000;

    void delta(const QString& itemID, const QString& text);
    void complete(const QString& itemID, const QString& transcript, std::optional<double> usageSeconds);

    const std::vector<Turn>& turns() const noexcept { return m_turns; }
    bool allCompleted() const;

private:
    Turn* find(const QString& itemID);

    std::vector<Turn> m_turns;
};

} // namespace vellora
