#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraProduct/Presenters/Onboarding/SystemRequirements.h"
#include "VelloraProduct/Models/Recording/SpeechModelState.h"
#include "VelloraSpeechIntegration/LocalSpeechModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace vellora {

// The first-run guide's four steps, in order.
enum class OnboardingStep { welcome = 0, microphone = 1, models = 2, done = 3 };

namespace OnboardingSteps {
constexpr int count = 4;
std::optional<OnboardingStep> fromRaw(int raw);
// The step `delta` away, or `step` itself past either end.
OnboardingStep moved(OnboardingStep step, int delta);
// "Step 1 of 4".
QString dotsLabel(OnboardingStep step);
} // namespace OnboardingSteps

// The speech model as the guide shows it.
struct OnboardingModelState {
    enum class Kind { downloading, note, problem, checking, notInstalled, cancelling, ready };
    Kind kind = Kind::checking;
    std::optional<double> progress; // downloading
    QString text;                   // note, problem

    static OnboardingModelState of(Kind kind) { return {kind, std::nullopt, {}}; }
    static OnboardingModelState downloading(std::optional<double> progress) { return {Kind::downloading, progress, {}}; }
    static OnboardingModelState note(QString text) { return {Kind::note, std::nullopt, std::move(text)}; }
    static OnboardingModelState problem(QString text) { return {Kind::problem, std::nullopt, std::move(text)}; }

    // From the recording model's readings; a running download task wins,
    // then a ready model, then a running check.
    static OnboardingModelState speech(const SpeechModelState& state, const QString& status, bool checking, bool downloading,
                                       std::optional<double> progress);

    friend bool operator==(const OnboardingModelState&, const OnboardingModelState&) = default;
};

// A first-run guide pinned by the window's fixture: shown at once from this
// step, with this speech-model state and machine, never measured or checked.
struct PinnedOnboarding {
    OnboardingStep step = OnboardingStep::welcome;
    OnboardingModelState speech;
    SystemCapabilities mac;
};

// One value of the finish page's summary.
struct OnboardingSummary {
    enum class Kind { finished, info, attention, working };
    Kind kind = Kind::info;
    QString text;
    friend bool operator==(const OnboardingSummary&, const OnboardingSummary&) = default;
};

// A button of the guide's footer or the model card. `key` names its action.
struct OnboardingButton {
    Q_GADGET
    QML_VALUE_TYPE(onboardingButton)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(bool enabled MEMBER enabled)

public:
    QString key;
    QString title;
    QString kind; // "primary", "secondary", "ghost", "plain"
    bool enabled = true;
    friend bool operator==(const OnboardingButton&, const OnboardingButton&) = default;
};

// A heading block: symbol tile (unless compact), title and message.
struct OnboardingHeading {
    Q_GADGET
    QML_VALUE_TYPE(onboardingHeading)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)

public:
    QString symbol;
    QString tone; // "neutral", "accent", "success", "warning", "danger"
    QString title;
    QString message;
    friend bool operator==(const OnboardingHeading&, const OnboardingHeading&) = default;
};

// A requirement row of the model card.
struct RequirementRow {
    Q_GADGET
    QML_VALUE_TYPE(requirementRow)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString symbol;
    QString tone;
    QString text;
    friend bool operator==(const RequirementRow&, const RequirementRow&) = default;
};

namespace OnboardingRules {

// The guide's footer buttons after "Back" and the dots.
std::vector<OnboardingButton> footer(OnboardingStep step, MicrophoneAccess access, bool requesting,
                                     const OnboardingModelState& speech);
bool showsBack(OnboardingStep step);

OnboardingHeading welcomeHeading(bool development);
// `inputFound`: an input device exists (a denied one then failed to open).
OnboardingHeading microphoneHeading(MicrophoneAccess access, bool inputFound = true);
// The banner under a denied microphone's heading: what to do about it.
OnboardingHeading microphoneBanner(bool inputFound);
// What the microphone page shows below its heading: "features", "nothing",
// "banner" or "checkAgain".
QString microphoneBelow(MicrophoneAccess access);
OnboardingHeading modelsHeading();
// The line under the model card: setting up later, or, once the model is
// installed, where it can be changed.
QString modelsLater(const OnboardingModelState& speech);
OnboardingHeading doneHeading(bool ready);
bool ready(const OnboardingModelState& speech, MicrophoneAccess access);

// The card follows a download only of its own model; another model's
// download leaves the card in its own state with downloading held back.
bool cardDownloadRuns(bool taskExists, const std::optional<LocalSpeechModel>& downloading, const LocalSpeechModel& chosen);
bool cardDownloadAllowed(bool voiceBusy, bool taskExists, const SystemRequirements::Evaluation& evaluation);

// The model card.
OnboardingButton cardControl(const OnboardingModelState& state, const QString& sizeText, bool downloadAllowed);
std::vector<RequirementRow> checks(const SystemRequirements::Evaluation& evaluation);
// The rows under the card's header; empty for a download (the progress block).
std::vector<RequirementRow> cardRows(const OnboardingModelState& state, const SystemRequirements::Evaluation& evaluation);
double progressValue(std::optional<double> fraction);
QString progressText(std::optional<double> fraction, const QString& sizeText);

// The one-line summary of a model state.
OnboardingSummary status(const OnboardingModelState& state, const QString& missing);
OnboardingSummary microphoneSummary(MicrophoneAccess access, bool inputFound = true);
OnboardingSummary talkSummary();

// "%lld" of the fraction × 100, cut toward zero; 0 when absent.
long long wholePercent(std::optional<double> fraction);

// "finished", "info", "attention" or "working".
QString kindName(OnboardingSummary::Kind kind);

} // namespace OnboardingRules
} // namespace vellora
