#pragma once

#include "VelloraProduct/Models/Talk/TalkToolSubject.h"

#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"

#include <QString>
#include <optional>
#include <vector>

namespace vellora {

// The fixed English sentences a conversation shows for the assistant's tool
// calls: running, finished, unchanged, failed, interrupted, unanswered, and
// the reasons for the service's tool error codes. No tool means one the
// application does not know. Pure; any thread.
class TalkActivityCopy {
public:
    using Tool = std::optional<VoiceCloudTool>;
    using ReceiptNotes = std::vector<VoiceCloudToolReceipt::NoteReference>;

    TalkActivityCopy() = delete;

    static QString running(const Tool& tool, const TalkToolSubject& subject);
    static QString done(const Tool& tool, const TalkToolSubject& subject, const ReceiptNotes& notes);
    static QString unchanged(const Tool& tool, const TalkToolSubject& subject);
    static QString failed(const Tool& tool, const TalkToolSubject& subject);
    static QString interrupted(const Tool& tool, const TalkToolSubject& subject);
    static QString unanswered(const Tool& tool, const TalkToolSubject& subject);

    // "the label A", "the labels A and B", "the labels A, B and C"; nothing
    // for no labels.
    static std::optional<QString> labels(const std::vector<QString>& names);
    // The quoted note title, else the label, else the page the query names.
    static QString navigationTarget(const TalkToolSubject& subject);

    // The sentence for a failed call's error code; the message only refines
    // the sentences about used-up time and credits.
    static QString reason(const QString& code, const std::optional<QString>& limit, const std::optional<QString>& message);

    static inline const QString noAnswer = QStringLiteral("Its answer didn\u2019t arrive. Check the note before trying again.");
    static inline const QString unsupported = QStringLiteral("Vellora can\u2019t do that yet.");
};

} // namespace vellora
