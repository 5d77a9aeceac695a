/*
 * Translates a journal entry between its variant and the one-key JSON form. Writing picks the key
 * from the alternative held; reading finds the key first and then rebuilds the alternative through
 * the same factories that other code uses.
 */
#include "VelloraSessionCore/VoiceSessionChange.h"

#include "VelloraSessionCore/VoiceText.h"

namespace vellora {

using record::Overloaded;

QJsonObject VoiceSessionChange::toJson() const {
    return std::visit(Overloaded{
                          [](const Capture& c) {
                              return record::entry("capture", QJsonObject{{QStringLiteral("_0"), rawValue(c.state)}});
                          },
                          [](const FinalTranscript& f) {
                              return record::entry("finalTranscript", QJsonObject{{QStringLiteral("_0"), f.item.toJson()}});
                          },
                          [](const SaveRecording& s) {
                              return record::entry("saveRecording",
                                                   QJsonObject{{QStringLiteral("title"), s.title},
                                                               {QStringLiteral("finalItemCount"), s.finalItemCount}});
                          },
                      },
                      value);
}

VoiceSessionChange VoiceSessionChange::fromJson(const QJsonValue& json) {
    // The index is the position in this list, so its order must match the case numbers below:
    // "finalTranscript" gives 1. A new case needs an entry here and its own branch.
    const auto [index, values] = record::entryCase(json, {"capture", "finalTranscript", "saveRecording"});
    const QString unlabelled = QStringLiteral("_0");
    switch (index) {
    case 0:
        if (!values.contains(unlabelled)) throw DecodingError::keyNotFound(unlabelled);
        return capture(record::enumeration<VoiceCaptureState>(values.value(unlabelled), unlabelled));
    case 1:
        return finalTranscript(VoiceTranscriptItem::fromJson(record::object(values, unlabelled)));
    // Stands for index 2, the last name in the list.
    default:
        return saveRecording(record::string(values, QStringLiteral("title")),
                             record::integer(values, QStringLiteral("finalItemCount")));
    }
}

// The defaulted comparison of the whole change reaches this operator when both sides hold a
// SaveRecording.
bool operator==(const VoiceSessionChange::SaveRecording& a, const VoiceSessionChange::SaveRecording& b) {
    return voicerecord::same(a.title, b.title) && a.finalItemCount == b.finalItemCount;
}

} // namespace vellora
