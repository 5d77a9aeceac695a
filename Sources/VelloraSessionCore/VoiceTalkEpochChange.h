#pragma once

#include "VelloraSessionCore/VoiceTalkEpoch.h"

#include <QJsonObject>
#include <variant>

namespace vellora {

// One journal entry of a Talk epoch, written in the one-key form:
//   {"activate":{}}
//   {"checkpoint":{"_0":{checkpoint}}}
//   {"end":{"checkpoint":{...},"interrupted":false,"reason":"..."}}
// ("checkpoint" of `end` is left out when absent). The talk store digests
// this text.
struct VoiceTalkEpochChange {
    struct Activate {
        friend bool operator==(const Activate&, const Activate&) = default;
    };
    struct Checkpoint {
        VoiceTalkCheckpoint checkpoint;
        friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
    };
    struct End {
        std::optional<VoiceTalkCheckpoint> checkpoint;
        QString reason;
        bool interrupted = false;
        friend bool operator==(const End& a, const End& b);
    };

    std::variant<Activate, Checkpoint, End> value;

    static VoiceTalkEpochChange activate() { return {Activate{}}; }
    static VoiceTalkEpochChange checkpoint(VoiceTalkCheckpoint checkpoint) { return {Checkpoint{std::move(checkpoint)}}; }
    static VoiceTalkEpochChange end(std::optional<VoiceTalkCheckpoint> checkpoint, QString reason, bool interrupted) {
        return {End{std::move(checkpoint), std::move(reason), interrupted}};
    }

    QJsonObject toJson() const;
    // Throws DecodingError; none or several case keys give "Invalid number
    // of keys found, expected one.".
    static VoiceTalkEpochChange fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceTalkEpochChange&, const VoiceTalkEpochChange&) = default;
};

} // namespace vellora
