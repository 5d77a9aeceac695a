#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraSpeechIntegration/LocalSpeechModel.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellora {

// The paid plan's description in the local library's account section.
namespace ProFeaturesCopy {
QString cloudAccountFooter(bool talk, bool instantTranscription);
} // namespace ProFeaturesCopy

// The settings page's decisions over plain values.
namespace SettingsRules {

// The billing status's plan, else the session tenant's, else "free".
QString plan(const std::optional<BillingStatus>& billing, const std::optional<AccountSession>& session);
bool isPro(const QString& plan);
bool upgradeOffered(const std::optional<BillingStatus>& billing, const QString& plan);
// "past_due" → "Past Due".
QString subscriptionText(const QString& status);
// The typed e-mail equals the account's, canonically, as typed.
bool deletionAllowed(bool accountBusy, const std::optional<AccountSession>& session, const QString& confirmation);

// The text-size menu: "13 pt" … "15 pt · Standard" … "20 pt".
QStringList textSizeLabels();
// The index of `size` among the choices, -1 when it is none of them.
int textSizeIndex(double size);

QString libraryFooter(bool local);
// The export's success sentence ("Exported 3 notes.") naming the file it
// wrote: "Exported 3 notes to “notes.json”."
QString exportedSentence(const QString& sentence, const QString& file);
QString editorFooter();
QString menuBarFooter();
// The theme row's line for the chosen appearance (0 system, 1 light, 2 dark).
QString appearanceDetail(int choice);

// The writing assistant section, by whether the system offers the assistant.
QString writingAssistantFooter(bool supported);

} // namespace SettingsRules

// The speech-model pane and its download progress block.
namespace SpeechModelRules {

struct Control {
    QString key;   // "indicator", "resume", "remove", "repair", "selected", "use", "download"
    QString title; // button title ("" for the indicator)
    bool enabled = true;
    QString accessibleName; // "" when the title is read
    friend bool operator==(const Control&, const Control&) = default;
};

struct RowInputs {
    LocalSpeechModelAvailability availability;
    bool inUse = false;
    bool beingDownloaded = false;
    bool isDownloading = false; // some download runs
    bool isRecordingBusy = false;
    // The model is in place but the transcription helper is not.
    bool helperMissing = false;
};

// Recordings waiting are said to wait for what they wait for: the model, or
// the transcription helper while only it is missing.
QString footer(int pendingTranscriptions, bool helperMissing = false);
QString rowTitle(const LocalSpeechModel& model);
QString detail(const LocalSpeechModel& model, const LocalSpeechModelAvailability& availability);
std::vector<Control> controls(const LocalSpeechModel& model, const RowInputs& inputs);

// "12 MB of 78 MB · 15%" of the progress block.
QString progressText(const LocalSpeechModel& model, double fraction, qint64 bytes);
double clamped(double fraction);

// The setup banner over the recording model's readings.
struct BannerInputs {
    bool isDownloading = false;
    std::optional<LocalSpeechModel> downloadingModel;
    std::optional<double> modelProgress;
    qint64 downloadedBytes = 0;
    bool modelReady = false;
    bool checkingModel = false;
    LocalSpeechModel speechModel;
    std::optional<LocalSpeechModelAvailability> speechModelState; // of the model in use
    QString modelStatus;
    QString downloadOffer;
    int pendingTranscriptions = 0;
    // The model is installed but the transcription helper is not there:
    // nothing to download, the status says where the helper belongs.
    bool helperMissing = false;
};

struct Banner {
    enum class State { hidden, downloading, damaged, partial, notInstalled, helperMissing };
    State state = State::hidden;
    QString title;
    QString message;
    QString button;         // set-up states
    QString accessibleName; // of the set-up button
    double progress = 0;    // downloading
    friend bool operator==(const Banner&, const Banner&) = default;
};
Banner banner(const BannerInputs& inputs);

} // namespace SpeechModelRules
} // namespace vellora
