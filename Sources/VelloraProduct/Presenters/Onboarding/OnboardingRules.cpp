/*
 * Turns the state of the speech model, the microphone and the system checks into the words,
 * symbols and buttons of the setup guide. OnboardingModelState::speech first folds several sources
 * into one kind, and the footer, card, rows and summary functions each switch on that kind.
 * Results depend on the arguments alone, so a caller asks again after a change. Buttons are told
 * apart by their first string, which stays the same where the label differs.
 */
#include "VelloraProduct/Presenters/Onboarding/OnboardingRules.h"

#include "VelloraProduct/Models/Recording/VLBytes.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace OnboardingSteps {

std::optional<OnboardingStep> fromRaw(int raw) {
    // Checked before the cast, so that no step outside 0 to count - 1 can arise.
    if (raw < 0 || raw >= count) return std::nullopt;
    return static_cast<OnboardingStep>(raw);
}

// A move past either end is dropped whole, not cut to the nearest step: two forward from the last
// but one stays there.
OnboardingStep moved(OnboardingStep step, int delta) { return fromRaw(static_cast<int>(step) + delta).value_or(step); }

// Raw values start at 0 and people count from 1, so raw 0 reads as step 1.
QString dotsLabel(OnboardingStep step) { return QStringLiteral("Step %1 of %2").arg(static_cast<int>(step) + 1).arg(count); }

} // namespace OnboardingSteps

// The order of the tests is the rule: a running download wins over everything, an installed model
// over a check in progress, and a check over a missing model, a cancelled download or a problem.
OnboardingModelState OnboardingModelState::speech(const SpeechModelState& state, const QString& status, bool checking,
                                                  bool downloading, std::optional<double> progress) {
    using K = SpeechModelState::Kind;
    // Qualified because the bool parameter of the same name hides the static function.
    if (downloading) return OnboardingModelState::downloading(progress);
    if (state.kind == K::ready) return of(Kind::ready);
    // Comes after the ready test, so checking an installed model again does not take its ready
    // state away.
    if (checking) return of(Kind::checking);
    switch (state.kind) {
    case K::checking:
        return of(Kind::checking);
    case K::notInstalled:
        return of(Kind::notInstalled);
    // The state can report a download while the flag is false; both give the same kind and
    // progress.
    case K::downloading:
        return OnboardingModelState::downloading(progress);
    // A cancelled download becomes a neutral note, not a problem, and carries the status text
    // along.
    case K::downloadCancelled:
        return note(status);
    case K::problem:
        return problem(status);
    // Already returned above; listed so that the switch names every kind and a compiler can warn
    // when one is added.
    case K::ready:
        break;
    }
    return of(Kind::ready);
}

namespace OnboardingRules {

namespace {
using Kind = OnboardingModelState::Kind;
} // namespace

bool showsBack(OnboardingStep step) { return step != OnboardingStep::welcome; }

// Buttons stand in order, with the primary one last where there are two. Each step offers a way on
// whatever the state, so neither a missing microphone nor a missing model can hold the guide up.
std::vector<OnboardingButton> footer(OnboardingStep step, MicrophoneAccess access, bool requesting,
                                     const OnboardingModelState& speech) {
    const OnboardingButton next{QStringLiteral("continue"), QStringLiteral("Continue"), QStringLiteral("primary")};
    switch (step) {
    case OnboardingStep::welcome:
        return {{QStringLiteral("skipSetup"), QStringLiteral("Skip Setup"), QStringLiteral("ghost")},
                {QStringLiteral("getStarted"), QStringLiteral("Get Started"), QStringLiteral("primary")}};
    case OnboardingStep::microphone: {
        const OnboardingButton skip{QStringLiteral("skipForNow"), QStringLiteral("Skip for Now"), QStringLiteral("ghost")};
        // Once access is allowed there is nothing to skip, so Continue stands alone.
        if (access == MicrophoneAccess::allowed) return {next};
        if (access == MicrophoneAccess::notRequested)
            return {
                // While a request runs only the Allow button is switched off; skipping stays
                // possible.
                skip,
                {QStringLiteral("allowMicrophone"), QStringLiteral("Allow Microphone…"), QStringLiteral("primary"), !requesting}};
        // Denied and restricted end here: asking again from the footer would not help, and
        // microphoneBelow() names what the page offers instead.
        return {skip};
    }
    case OnboardingStep::models:
        // A running download is enough for Continue, since it goes on behind the next pages.
        // Cancelling counts as well, so the button does not change back for that short time.
        if (speech.kind == Kind::ready || speech.kind == Kind::downloading || speech.kind == Kind::cancelling) return {next};
        return {{QStringLiteral("skipForNow"), QStringLiteral("Skip for Now"), QStringLiteral("secondary")}};
    case OnboardingStep::done:
        return {{QStringLiteral("writeNote"), QStringLiteral("Write a Note Instead"), QStringLiteral("ghost")},
                {QStringLiteral("startSession"), QStringLiteral("Start First Session"), QStringLiteral("primary")}};
    }
    // Reached only by a value outside the enumeration, as in the other switches here that end this
    // way.
    return {};
}

OnboardingHeading welcomeHeading(bool development) {
    return {QString(), QStringLiteral("accent"),
            development ? QStringLiteral("Welcome to Vellora Dev") : QStringLiteral("Welcome to Vellora"),
            QStringLiteral("Speak or write. Your notes stay organized.")};
}

// `inputFound` matters for denied alone, where it separates a missing microphone from one that did
// not open; the other states ignore it.
OnboardingHeading microphoneHeading(MicrophoneAccess access, bool inputFound) {
    switch (access) {
    case MicrophoneAccess::notRequested:
        return {QStringLiteral("mic"), QStringLiteral("accent"), QStringLiteral("Allow the Microphone"),
                QStringLiteral("Record listens through your computer’s microphone.")};
    case MicrophoneAccess::allowed:
        return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("success"), QStringLiteral("Microphone Ready"),
                QStringLiteral("An input was found and opened. The microphone turns on only while you Record, and the system "
                               "tray shows when it is "
                               "in use.")};
    case MicrophoneAccess::denied:
        // No per-application permission exists here: denied is a missing
        // input or one that would not open.
        if (!inputFound)
            return {QStringLiteral("mic.slash"), QStringLiteral("warning"), QStringLiteral("No Microphone Found"),
                    QStringLiteral("This computer has no microphone connected, so Record cannot hear you yet. Writing and "
                                   "organizing notes still works.")};
        return {QStringLiteral("mic.slash"), QStringLiteral("warning"), QStringLiteral("Microphone Unavailable"),
                QStringLiteral("The microphone could not be opened, so Record cannot hear you yet.")};
    case MicrophoneAccess::restricted:
        return {QStringLiteral("mic.slash"), QStringLiteral("warning"), QStringLiteral("Microphone Access Is Restricted"),
                QStringLiteral("A system setting on this computer does not allow microphone access. Writing and "
                               "organizing notes still works.")};
    }
    return {};
}

// Names the part the page shows under the heading. "banner" goes with microphoneBanner(), which
// must get the same `inputFound` as the heading for the two to agree.
QString microphoneBelow(MicrophoneAccess access) {
    switch (access) {
    case MicrophoneAccess::notRequested:
        return QStringLiteral("features");
    case MicrophoneAccess::allowed:
        return QStringLiteral("nothing");
    case MicrophoneAccess::denied:
        return QStringLiteral("banner");
    case MicrophoneAccess::restricted:
        return QStringLiteral("checkAgain");
    }
    return {};
}

// Follows the two denied headings: without an input the advice is to plug one in, otherwise to
// choose a working one.
OnboardingHeading microphoneBanner(bool inputFound) {
    if (!inputFound)
        return {QStringLiteral("gearshape"), QStringLiteral("warning"), QStringLiteral("Connect a microphone"),
                QStringLiteral("Plug in a microphone or headset, or choose an input in your system's Sound settings, under "
                               "Input. Then check again.")};
    return {QStringLiteral("gearshape"), QStringLiteral("warning"), QStringLiteral("Check the input in Sound settings"),
            QStringLiteral("Choose a working input in your system's Sound settings, under Input, then return here and "
                           "check again.")};
}

OnboardingHeading modelsHeading() {
    return {QString(), QStringLiteral("accent"), QStringLiteral("Get the Speech Model"),
            QStringLiteral("One download, checked against a pinned checksum. After that, Record runs offline and your "
                           "audio never leaves this computer.")};
}

// Only an installed model changes the sentence; during a download the page still says that setup
// can wait.
QString modelsLater(const OnboardingModelState& speech) {
    if (speech.kind == Kind::ready) return QStringLiteral("You can change it later in Settings → Models.");
    return QStringLiteral("Skip it now and set it up later in Settings → Models.");
}

// Takes the result of ready(), so a model that is still downloading leads to the "later" text even
// with a working microphone.
OnboardingHeading doneHeading(bool ready) {
    if (ready)
        return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("success"), QStringLiteral("You’re Ready to Record"),
                QStringLiteral("Press the microphone, speak, and press it again. Your note is saved when you stop.")};
    return {QStringLiteral("checkmark.circle"), QStringLiteral("accent"), QStringLiteral("Setup Can Finish Later"),
            QStringLiteral("Anything still missing is asked for when you first need it, and lives in Settings.")};
}

bool ready(const OnboardingModelState& speech, MicrophoneAccess access) {
    return speech.kind == Kind::ready && access == MicrophoneAccess::allowed;
}

bool cardDownloadRuns(bool taskExists, const std::optional<LocalSpeechModel>& downloading, const LocalSpeechModel& chosen) {
    // An empty optional never equals a model, so a task whose model is not known does not count as
    // this card's download.
    return taskExists && downloading == chosen;
}

bool cardDownloadAllowed(bool voiceBusy, bool taskExists, const SystemRequirements::Evaluation& evaluation) {
    // Any task blocks a new download, also one for another model. In that case cardDownloadRuns()
    // is false for this card and its download button is still off.
    return !voiceBusy && !taskExists && evaluation.canDownload();
}

// The three kinds that offer a download share the id "download", so one handler serves the first
// try and a repeat. `downloadAllowed` touches these alone; Cancel stays usable during a download.
OnboardingButton cardControl(const OnboardingModelState& state, const QString& sizeText, bool downloadAllowed) {
    switch (state.kind) {
    case Kind::ready:
        return {QStringLiteral("installed"), QStringLiteral("Installed"), QStringLiteral("badge")};
    case Kind::cancelling:
        // Switched off, so a cancel under way cannot be asked for twice.
        return {QStringLiteral("cancelling"), QStringLiteral("Cancelling…"), QStringLiteral("plain"), false};
    case Kind::notInstalled:
        return {QStringLiteral("download"), QStringLiteral("Download · ") + sizeText, QStringLiteral("plain"), downloadAllowed};
    case Kind::checking:
        return {QStringLiteral("checking"), QStringLiteral("Checking…"), QStringLiteral("spinner")};
    case Kind::downloading:
        return {QStringLiteral("cancel"), QStringLiteral("Cancel"), QStringLiteral("plain")};
    case Kind::note:
    case Kind::problem:
        return {QStringLiteral("download"), QStringLiteral("Download Again"), QStringLiteral("plain"), downloadAllowed};
    }
    return {};
}

// Gives one disk row and, unless the hardware is supported, one hardware row after it. A full disk
// on a limited computer thus gives two warnings, disk first.
std::vector<RequirementRow> checks(const SystemRequirements::Evaluation& evaluation) {
    using SystemRequirements::Disk;
    using SystemRequirements::Hardware;
    std::vector<RequirementRow> rows;
    const QString required = VLBytes::size(evaluation.requiredDiskBytes);
    const QString available = VLBytes::size(evaluation.disk.available);
    switch (evaluation.disk.kind) {
    case Disk::Kind::enough:
        rows.push_back({QStringLiteral("internaldrive"), QStringLiteral("neutral"),
                        QStringLiteral("Needs ") + required + QStringLiteral(" free during setup · ") + available
                            + QStringLiteral(" available")});
        break;
    case Disk::Kind::shortOf:
        rows.push_back({QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning"),
                        QStringLiteral("Needs ") + required + QStringLiteral(" free during setup, but only ") + available
                            + QStringLiteral(" is available. Free up space, then choose Check Again.")});
        break;
    // Without a known figure the row names only the need and is no warning, since nothing shows
    // that space is short.
    case Disk::Kind::unknown:
        rows.push_back({QStringLiteral("internaldrive"), QStringLiteral("neutral"),
                        QStringLiteral("Needs ") + required + QStringLiteral(" free during setup.")});
        break;
    }
    switch (evaluation.hardware.kind) {
    case Hardware::Kind::supported:
        break;
    case Hardware::Kind::limited:
        rows.push_back({QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning"), evaluation.hardware.text});
        break;
    case Hardware::Kind::unsupported:
        rows.push_back({QStringLiteral("xmark.octagon.fill"), QStringLiteral("danger"), evaluation.hardware.text});
        break;
    }
    return rows;
}

// Puts the state's own message before the requirement rows. A problem on a supported computer with
// enough space gives two rows: the warning, then the neutral disk row.
std::vector<RequirementRow> cardRows(const OnboardingModelState& state, const SystemRequirements::Evaluation& evaluation) {
    std::vector<RequirementRow> rows;
    switch (state.kind) {
    case Kind::downloading:
        // No requirement rows during a download; the card shows progress through progressValue()
        // and progressText() then.
        return rows;
    case Kind::ready:
        // An installed model needs no more setup space, so the requirement rows are left out.
        return {{QStringLiteral("checkmark.circle"), QStringLiteral("neutral"),
                 QStringLiteral("Verified and installed. Works offline.")}};
    case Kind::note:
        rows.push_back({QStringLiteral("info.circle"), QStringLiteral("neutral"), state.text});
        break;
    case Kind::problem:
        rows.push_back({QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning"), state.text});
        break;
    case Kind::checking:
    case Kind::notInstalled:
    case Kind::cancelling:
        break;
    }
    const auto requirementRows = checks(evaluation);
    rows.insert(rows.end(), requirementRows.begin(), requirementRows.end());
    return rows;
}

long long wholePercent(std::optional<double> fraction) {
    // An infinite or NaN fraction must not reach the cast, which is undefined for values the
    // integer cannot hold.
    if (!fraction || !std::isfinite(*fraction)) return 0;
    // Cut off, not rounded: 0.999 reads 99, so 100 does not appear before the download is whole.
    return static_cast<long long>(std::trunc(*fraction * 100.0));
}

double progressValue(std::optional<double> fraction) {
    // Written as a negated comparison so that NaN, for which every comparison is false, gives 0
    // along with zero and negative fractions.
    if (!fraction || !(*fraction > 0)) return 0;
    return std::min(*fraction, 1.0);
}

QString progressText(std::optional<double> fraction, const QString& sizeText) {
    // Tested before the percentage is worded: at 1 the bytes are there and the check of the files
    // remains, so the line never reads "100% of".
    if (fraction && *fraction >= 1) return QStringLiteral("Verifying model files…");
    return QString::number(wholePercent(fraction)) + QStringLiteral("% of ") + sizeText
           + QStringLiteral(" · Keeps downloading if you continue");
}

// `missing` is the caller's wording for what is lost without the model; it is used only for a
// model not downloaded. A note, such as a cancelled download, reads the same as one never started.
OnboardingSummary status(const OnboardingModelState& state, const QString& missing) {
    using S = OnboardingSummary::Kind;
    switch (state.kind) {
    case Kind::downloading:
        // The percentage is cut off as in progressText(), so 0.456 reads 45% in both places.
        return {S::working,
                QStringLiteral("Downloading · ") + QString::number(wholePercent(state.progress)) + QStringLiteral("%")};
    case Kind::note:
    case Kind::notInstalled:
        return {S::info, QStringLiteral("Not downloaded · ") + missing};
    case Kind::problem:
        return {S::attention, QStringLiteral("Needs attention in Settings → Models")};
    case Kind::checking:
        return {S::working, QStringLiteral("Checking…")};
    case Kind::cancelling:
        return {S::working, QStringLiteral("Cancelling…")};
    case Kind::ready:
        return {S::finished, QStringLiteral("Installed")};
    }
    return {};
}

// Keeps the heading's distinction for denied, so the last page names the same cause as the
// microphone page did.
OnboardingSummary microphoneSummary(MicrophoneAccess access, bool inputFound) {
    using S = OnboardingSummary::Kind;
    switch (access) {
    case MicrophoneAccess::allowed:
        return {S::finished, QStringLiteral("Found and opened")};
    case MicrophoneAccess::notRequested:
        return {S::info, QStringLiteral("Vellora asks when you first record")};
    case MicrophoneAccess::denied:
        return {S::attention, inputFound ? QStringLiteral("Could not be opened") : QStringLiteral("No microphone found")};
    case MicrophoneAccess::restricted:
        return {S::attention, QStringLiteral("Off in Settings")};
    }
    return {};
}

OnboardingSummary talkSummary() {
    return {OnboardingSummary::Kind::info, QStringLiteral("Talk runs in the cloud with Pro, after you sign in")};
}

// These words are the values OnboardingSummaryRow documents for its `kind`; renaming one here
// means changing whatever compares against it.
QString kindName(OnboardingSummary::Kind kind) {
    switch (kind) {
    case OnboardingSummary::Kind::finished:
        return QStringLiteral("finished");
    case OnboardingSummary::Kind::info:
        return QStringLiteral("info");
    case OnboardingSummary::Kind::attention:
        return QStringLiteral("attention");
    case OnboardingSummary::Kind::working:
        return QStringLiteral("working");
    }
    return {};
}

} // namespace OnboardingRules
} // namespace vellora
