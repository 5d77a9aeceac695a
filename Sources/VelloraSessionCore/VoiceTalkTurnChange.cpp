/*
 * Encodes a turn journal entry as an object whose single key names the case, decodes it again, and
 * compares the cases that carry text. Encoding visits the variant, and decoding maps the case name
 * to a number and goes through the static factories. The keys are part of the text the talk store
 * digests, so renaming one changes the digest of an otherwise equal entry.
 */
#include "VelloraSessionCore/VoiceTalkTurnChange.h"

#include "VelloraSessionCore/VoiceText.h"

namespace vellora {

using record::entry;
using voicerecord::same;

namespace {
// Both keys are built during static initialisation, so toJson and fromJson must not be called from
// a static initialiser in another source file.
const QString unlabelled = QStringLiteral("_0");
const QString reasonKey = QStringLiteral("reason");
} // namespace

QJsonObject VoiceTalkTurnChange::toJson() const {
    return std::visit(
        record::Overloaded{
            [](const AudioRange& c) {
                // The owner token sits beside the range, not inside it: the range is under "_0"
                // and "ownerToken" is its sibling.
                return entry("audioRange",
                             QJsonObject{{unlabelled, c.range.toJson()}, {QStringLiteral("ownerToken"), c.ownerToken}});
            },
            [](const UserTranscript& c) {
                return entry("userTranscript", QJsonObject{{unlabelled, c.text}});
            },
            [](const AssistantText& c) {
                return entry("assistantText", QJsonObject{{QStringLiteral("text"), c.text},
                                                          {QStringLiteral("sections"), record::toArray(c.sections)}});
            },
            [](const SpeechSection& c) {
                return entry("speechSection", QJsonObject{{QStringLiteral("index"), c.index}});
            },
            [](const FinishAssistant& c) {
                QJsonObject values{{reasonKey, c.reason}};
                if (c.interruption) values.insert(QStringLiteral("interruption"), c.interruption->toJson());
                return entry("finishAssistant", values);
            },
            [](const Fail& c) {
                return entry("fail", QJsonObject{{reasonKey, c.reason}});
            },
            [](const RetryTranscription&) { return entry("retryTranscription", QJsonObject{}); },
            [](const Cancel& c) {
                return entry("cancel", QJsonObject{{reasonKey, c.reason}});
            },
        },
        value);
}

VoiceTalkTurnChange VoiceTalkTurnChange::fromJson(const QJsonValue& json) {
    // The position in this list is the case number used below, and "cancel", number 7, falls to
    // default. A new alternative without a visitor lambda does not compile, but a name added here
    // without its own case would be decoded as cancel.
    const auto [index, values] = record::entryCase(json, {"audioRange", "userTranscript", "assistantText", "speechSection",
                                                          "finishAssistant", "fail", "retryTranscription", "cancel"});
    switch (index) {
    case 0: {
        // Decoded before the call because C++ does not fix the order in which arguments are
        // evaluated; a bad range is thus reported ahead of a bad owner token.
        VoiceTalkAudioRange range = VoiceTalkAudioRange::fromJson(record::object(values, unlabelled));
        return audioRange(std::move(range), record::string(values, QStringLiteral("ownerToken")));
    }
    case 1:
        return userTranscript(record::string(values, unlabelled));
    case 2: {
        // Read first for the same reason: text is checked before sections.
        QString text = record::string(values, QStringLiteral("text"));
        return assistantText(std::move(text), record::strings(values, QStringLiteral("sections")));
    }
    case 3:
        return speechSection(record::integer(values, QStringLiteral("index")));
    case 4: {
        QString reason = record::string(values, reasonKey);
        // Stays unset when the key is absent, matching toJson, which leaves it out.
        std::optional<VoiceTalkSpeechInterruption> interruption;
        if (const auto object = record::optionalObject(values, QStringLiteral("interruption")))
            interruption = VoiceTalkSpeechInterruption::fromJson(*object);
        return finishAssistant(std::move(reason), interruption);
    }
    case 5:
        return fail(record::string(values, reasonKey));
    case 6:
        return retryTranscription();
    default:
        return cancel(record::string(values, reasonKey));
    }
}

bool operator==(const VoiceTalkTurnChange::AudioRange& a, const VoiceTalkTurnChange::AudioRange& b) {
    return a.range == b.range && same(a.ownerToken, b.ownerToken);
}
bool operator==(const VoiceTalkTurnChange::UserTranscript& a, const VoiceTalkTurnChange::UserTranscript& b) {
    return same(a.text, b.text);
}
bool operator==(const VoiceTalkTurnChange::AssistantText& a, const VoiceTalkTurnChange::AssistantText& b) {
    return same(a.text, b.text) && same(a.sections, b.sections);
}
bool operator==(const VoiceTalkTurnChange::FinishAssistant& a, const VoiceTalkTurnChange::FinishAssistant& b) {
    return same(a.reason, b.reason) && same(a.interruption, b.interruption);
}
// Equal reasons do not make a Fail equal to a Cancel: the variant compares which alternative it
// holds before it compares the values.
bool operator==(const VoiceTalkTurnChange::Fail& a, const VoiceTalkTurnChange::Fail& b) { return same(a.reason, b.reason); }
bool operator==(const VoiceTalkTurnChange::Cancel& a, const VoiceTalkTurnChange::Cancel& b) { return same(a.reason, b.reason); }

} // namespace vellora
