/*
 * Reduces the cloud talk readings to a settings snapshot and derives the auto-stop picker and the
 * credit balance from it. The `choices` table supplies the labels, the seconds for an index and
 * the index for stored seconds, which keeps the three in step.
 */
#include "VelloraProduct/Presenters/TalkViews/TalkSettingsPresentation.h"

#include "VelloraProduct/Models/Talk/CloudTalkReadings.h"
#include "VelloraProduct/Models/Talk/CloudTalkRules.h"

#include "VelloraProduct/qml/Design/VLPrice.h"

#include <array>

namespace vellora {

TalkSettingsSnapshot TalkSettingsSnapshot::of(const CloudTalkReadings& r) {
    TalkSettingsSnapshot s;
    const auto& availability = r.serviceAvailability;
    // A missing availability or policy counts as unsupported, which withdraws the auto-stop
    // choice.
    s.policySupported = availability && availability->talkPolicy && availability->talkPolicy->isSupported();
    s.checkingAvailability = r.checkingAvailability;
    s.autoStopSeconds = r.autoStopSeconds;
    s.busy = CloudTalkRules::isBusy(r.phase);
    s.engineBalance = r.balance;
    s.billingBalance = r.accountBalance;
    return s;
}

namespace {

struct Choice {
    const char16_t* label;
    qint64 seconds;
};

// A row's position is its picker index. Index 3 gives 0 seconds, a valid choice, while index 4
// gives no value.
constexpr std::array<Choice, 4> choices{{{u"30 min", 1800}, {u"60 min", 3600}, {u"120 min", 7200}, {u"No auto-stop", 0}}};

} // namespace

namespace TalkSettingsPresentation {

QStringList autoStopLabels() {
    QStringList labels;
    for (const Choice& choice : choices) labels << QString::fromUtf16(choice.label);
    return labels;
}

std::optional<qint64> autoStopSeconds(int index) {
    if (index < 0 || index >= int(choices.size())) return std::nullopt;
    return choices[std::size_t(index)].seconds;
}

QString credits(const std::optional<qint64>& count) {
    return count ? VLPrice::count(*count) + QStringLiteral(" credits") : QStringLiteral("Not available");
}

TalkSettingsFace face(const TalkSettingsSnapshot& s) {
    TalkSettingsFace face;
    face.offersAutoStop = s.policySupported;
    // Seconds that match no row, such as 2700, leave the face's default index.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].seconds == s.autoStopSeconds) face.autoStopIndex = int(i);
    face.pickerEnabled = !s.busy;
    face.showsNoAutoStopNote = s.policySupported && s.autoStopSeconds == 0;
    face.checkAgainEnabled = !s.checkingAvailability;
    // Presence decides, not the amount: an engine balance of 0 still wins over the billing
    // balance.
    face.availableNow = credits(s.engineBalance ? s.engineBalance : s.billingBalance);
    return face;
}

} // namespace TalkSettingsPresentation

} // namespace vellora
