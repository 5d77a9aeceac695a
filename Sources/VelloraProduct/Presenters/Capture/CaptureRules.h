#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraProduct/Models/Notes/CaptureSurface.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"
#include "VelloraProduct/Presenters/Window/CompactSession.h"
#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace vellora {

// Plain readings of the models the capture views decide from, taken in one
// go on the main thread, so every rule below is a function of values.
struct CaptureReadings {
    VoiceSessionMode mode = VoiceSessionMode::record;
    bool isLocal = true;
    bool signedIn = false;
    bool notesBusy = false;
    CaptureSurface surface = CaptureSurface::hidden;
    std::optional<CompactSessionState> session;
    TalkAvailability::State talkAvailability = TalkAvailability::State::needsAccount;
    bool talkHasOutcome = false; // the conversation ended, failed, finalizes or has lines
    std::optional<QString> talkStartBlocker;
    bool talkAvailabilityProblem = false; // the availability check failed with a sentence
    bool talkHasLines = false;            // the conversation's lines are kept
    // Local recording
    VoiceCaptureModel::Phase phase = VoiceCaptureModel::Phase::ready;
    bool voiceCanStart = false;
    bool voiceBusy = false;
    bool modelReady = false;
    bool downloading = false;
    bool awaitingSpeechModel = false;
    bool hasRetryableSession = false;       // a selected session whose capture was not cancelled
    bool cancelledBeforeMicrophone = false; // Stop ended the start before any audio
    // Cloud recording
    bool cloudCanStart = false;
    bool cloudActive = false;   // the cloud recording model is not ready
    bool cloudFallback = false; // it offers to record on this computer instead
};

namespace CaptureRules {

enum class Stage { record, cloudRecord, talk };
std::optional<Stage> stage(const CaptureReadings& r);
// The one gate of "Record".
bool canRecord(const CaptureReadings& r);
bool talkGated(const CaptureReadings& r);

struct Primary {
    enum class Action { showSession, seePro, record, startTalking };
    Action action = Action::record;
    QString label;
    QString symbol;
    QString kind;
    bool enabled = true;
    QString help;
};
Primary primary(const CaptureReadings& r);

// The runs menu's options entry ("Recording Options…", "Talk Options…"),
// or none: the local library, the signed-out cloud library and gated Talk
// have none.
std::optional<QString> optionsEntry(const CaptureReadings& r);

// The page's empty state while no stage is shown in Record mode.
QString emptyMessage(const CaptureReadings& r);

struct Notice {
    QString key; // "message", "talkBlocker", "finishing", "speechModel", "recordLocally"
    QString tone;
    QString symbol;
    QString title;
    QString message;
};
// The notices below the stage; the microphone banner is decided by
// microphoneBanner(), the speech-model banner by the voice model.
std::vector<Notice> notices(const CaptureReadings& r, const QString& message, bool stagePresent);

// The record panel's values for one phase.
struct RecordPanel {
    QString status;
    QString tone; // "neutral", "success", "warning"
    bool busy = false;
    bool live = false;
    QString finalWords;
    QString partialWords;
    bool listening = false; // partialWords is the stand-in shown before any word is heard
    bool showsWords = false;
    std::vector<QString> buttons; // "stop", "close", "open", "retry"
    bool retryEnabled = false;
};
// `cancelledBeforeMicrophone` shows a ready panel's status (the start's
// ending) in place of "Ready to record.".
RecordPanel recordPanel(VoiceCaptureModel::Phase phase, const QString& modelStatus, const QString& transcript,
                        const QString& preview, bool modelReady, bool awaitingSpeechModel, bool hasRetryableSession,
                        bool cancelledBeforeMicrophone = false);

// The record panel's heading over a failure's sentence: a recording that
// failed before any audio was heard says it did not start; none otherwise.
QString recordPanelTitle(VoiceCaptureModel::Phase phase, bool awaitingSpeechModel, bool heardAudio);

// The compact capture window's footer sentence.
QString compactStatus(const std::optional<CompactSessionState>& session, bool modelReady, bool downloading,
                      bool helperMissing = false, bool microphoneSilent = false);
// Its title under the view kind.
QString compactTitle(const std::optional<CompactSessionState>& session, bool talkView);

// The microphone view: detail text, and whether the banner shows.
QString microphoneDetail(MicrophoneAccess access);
bool microphoneBannerShown(MicrophoneAccess access);

// The microphone view in its two styles: the banner over a page or panel,
// shown only while access is off, and the always shown settings row.
enum class MicrophoneStyle { banner, row };
struct MicrophoneButton {
    Q_GADGET
    QML_VALUE_TYPE(microphoneButton)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool enabled MEMBER enabled)

public:
    QString key; // "allow", "openSettings", "checkAgain"
    QString label;
    bool enabled = true;
};
struct MicrophoneView {
    bool shown = false;
    QString title; // the banner's
    QString detail;
    bool allowedBadge = false;
    std::vector<MicrophoneButton> buttons;
};
// `settingsAvailable`: the desktop has sound settings to open. Without an
// input device, `denied` says that no microphone was found.
MicrophoneView microphoneView(MicrophoneStyle style, MicrophoneAccess access, bool isCapturing, bool requesting,
                              bool settingsAvailable, bool inputFound = true);

// The spoken languages of speech on this computer, in their fixed order.
const QList<LanguageRow>& spokenLanguages();
// The languages of speech in the cloud (Talk and cloud recordings),
// Automatic first.
const QList<LanguageRow>& cloudLanguages();

// The composer's hint on the untrimmed draft.
QString composerHint(const QString& draft);
// The text a Return saves, or none when it saves nothing.
std::optional<QString> draftToSave(const QString& draft, bool cloudSignedOut, bool notesBusy);

} // namespace CaptureRules
} // namespace vellora
