#pragma once

#include "VelloraProduct/Models/Talk/TalkToolSubject.h"

#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace vellora {

// One transcript line of a conversation: the raw text as it arrived and its
// display form. Plain value; any thread.
struct TalkLine {
    int id = 0;
    VoiceTranscriptSpeaker speaker = VoiceTranscriptSpeaker::user;
    QString text;
    QString received;

    TalkLine() = default;
    TalkLine(int id, VoiceTranscriptSpeaker speaker, QString received);

    // Appends a delta as it arrived and recomputes the display form.
    void append(const QString& delta);
    const QString& historyText() const noexcept { return received; }

    friend bool operator==(const TalkLine&, const TalkLine&) = default;
};

// One tool call of the assistant, shown as a note change. Plain value.
struct TalkChange {
    enum class State { running, applied, failed, undone, undoUnavailable };
    using NoteReference = VoiceCloudToolReceipt::NoteReference;

    QString id;
    std::optional<VoiceCloudTool> tool;
    QString name;
    State state = State::running;
    std::vector<NoteReference> notes;
    std::optional<QString> detail;
    bool undoing = false;
    bool unchanged = false;
    bool interrupted = false;
    bool unanswered = false;
    TalkToolSubject subject;
    std::optional<int> after;
    std::optional<QString> sourceSessionID;

    TalkChange() = default;
    // Without a name the change takes its tool's wire name, or "unknown".
    TalkChange(QString id, std::optional<VoiceCloudTool> tool, std::optional<QString> name, State state,
               std::vector<NoteReference> notes, std::optional<QString> detail, TalkToolSubject subject, std::optional<int> after,
               std::optional<QString> sourceSessionID);

    bool canUndo() const;
    // The touched notes' titles joined with ", ".
    QString title() const;
    bool isRead() const;
    // The note to check after a call that was cut off or left unanswered.
    std::optional<QString> noteToCheck() const;
    // The sentence the timeline shows for the change.
    QString activity() const;
    // The state's name: "running", "applied", "failed", "undone", "undoUnavailable".
    static QString stateName(State state);

    friend bool operator==(const TalkChange&, const TalkChange&) = default;
};

// One entry of the conversation's timeline: a line or a change.
struct TalkEntry {
    std::variant<TalkLine, TalkChange> value;

    // "line-<n>" or "change-<id>".
    QString id() const;
    const TalkLine* line() const { return std::get_if<TalkLine>(&value); }
    const TalkChange* change() const { return std::get_if<TalkChange>(&value); }

    friend bool operator==(const TalkEntry&, const TalkEntry&) = default;
};

} // namespace vellora
