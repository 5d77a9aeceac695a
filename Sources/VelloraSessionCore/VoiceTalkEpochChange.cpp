/*
 * Encodes an epoch journal entry as an object whose single key names the case, and decodes it
 * again. Encoding visits the variant; decoding looks up the position of the case name and rebuilds
 * the value through the static factories. Names and labels must stay the same in both directions.
 */
#include "VelloraSessionCore/VoiceTalkEpochChange.h"

#include "VelloraSessionCore/VoiceText.h"

namespace vellora {

QJsonObject VoiceTalkEpochChange::toJson() const {
    return std::visit(
        record::Overloaded{
            [](const Activate&) { return record::entry("activate", QJsonObject{}); },
            [](const Checkpoint& c) {
                return record::entry("checkpoint", QJsonObject{{QStringLiteral("_0"), c.checkpoint.toJson()}});
            },
            [](const End& e) {
                QJsonObject values{{QStringLiteral("reason"), e.reason}, {QStringLiteral("interrupted"), e.interrupted}};
                if (e.checkpoint) values.insert(QStringLiteral("checkpoint"), e.checkpoint->toJson());
                return record::entry("end", values);
            },
        },
        value);
}

VoiceTalkEpochChange VoiceTalkEpochChange::fromJson(const QJsonValue& json) {
    // The index is a position in this list, so the list order must match the switch: "end" is 2
    // and is handled by default.
    const auto [index, values] = record::entryCase(json, {"activate", "checkpoint", "end"});
    switch (index) {
    case 0:
        return activate();
    case 1:
        return checkpoint(VoiceTalkCheckpoint::fromJson(record::object(values, QStringLiteral("_0"))));
    default: {
        std::optional<VoiceTalkCheckpoint> checkpoint;
        // Decoded in its own statement, so a malformed checkpoint is reported before reason or
        // interrupted is read.
        if (const auto object = record::optionalObject(values, QStringLiteral("checkpoint")))
            checkpoint = VoiceTalkCheckpoint::fromJson(*object);
        return end(std::move(checkpoint), record::string(values, QStringLiteral("reason")),
                   record::boolean(values, QStringLiteral("interrupted")));
    }
    }
}

bool operator==(const VoiceTalkEpochChange::End& a, const VoiceTalkEpochChange::End& b) {
    using voicerecord::same;
    // The defaulted comparison of the enclosing type reaches this one through the variant.
    return same(a.checkpoint, b.checkpoint) && same(a.reason, b.reason) && a.interrupted == b.interrupted;
}

} // namespace vellora
