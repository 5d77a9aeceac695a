#pragma once

#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace vellora {

// What one tool call of the assistant is about, read forgivingly from its
// JSON arguments: anything missing or of the wrong type stays absent. Every
// text has passed through clip. Pure; any thread.
struct TalkToolSubject {
    // The title the application knows for a note identifier, if any.
    using TitleLookup = std::function<std::optional<QString>(const QString& noteID)>;

    std::optional<QString> noteTitle;
    std::optional<QString> newTitle;
    std::vector<QString> labels;
    std::optional<QString> label;
    std::optional<QString> newLabel;
    std::optional<QString> query;
    std::optional<bool> pinned;
    std::optional<QString> noteID;

    // The title of a call on an existing note comes only from `title`, never
    // from the arguments; `title` is asked at most twice.
    static TalkToolSubject read(const std::optional<VoiceCloudTool>& tool, const QByteArray& arguments, const TitleLookup& title);
    // The one shortening rule for texts taken from a call: the first
    // non-empty line of the normalised text, at most 60 characters, cut to
    // 59 and ended with "…" when longer; nothing for an empty line.
    static std::optional<QString> clip(QStringView text);

    // Texts compare by canonical equivalence.
    friend bool operator==(const TalkToolSubject& a, const TalkToolSubject& b);
};

} // namespace vellora
