/*
 * Turns plain readings of the capture models into what the views show: which stage is up, the main
 * button, the notices, the panels and the microphone view. The functions keep no state beyond two
 * constant language lists, so equal arguments give equal answers. Most page rules take the same
 * CaptureReadings, and canRecord and talkGated are reused inside the button and menu rules so that
 * these agree. notices is told whether a stage is present instead of working it out, so its caller
 * has to pass a value that fits the same readings. Many branches return early, which makes the
 * order of the tests part of each rule.
 */
#include "VelloraProduct/Presenters/Capture/CaptureRules.h"

namespace vellora::CaptureRules {

using Phase = VoiceCaptureModel::Phase;
using Availability = TalkAvailability::State;

// A session hides the stage in both modes. After that the modes are kept apart: the Talk branch
// always returns, so leftovers of a recording can't put a stage up in Talk mode.
std::optional<Stage> stage(const CaptureReadings& r) {
    if (r.session) return std::nullopt;
    if (r.mode == VoiceSessionMode::talk) {
        // A check still in progress brings up the stage only once it has a problem to tell. With
        // checking, no problem, no outcome and no lines, the result is none.
        if (r.talkAvailability == Availability::checking && r.talkAvailabilityProblem) return Stage::talk;
        if (r.talkAvailability == Availability::notInThisApp || r.talkHasOutcome || r.talkHasLines) return Stage::talk;
        return std::nullopt;
    }
    if (r.surface != CaptureSurface::record) return std::nullopt;
    // A start that Stop ended before the microphone sent anything is told
    // where the user is, as a start the microphone ended would be.
    if (r.isLocal)
        return r.phase == Phase::failed || (r.phase == Phase::ready && r.cancelledBeforeMicrophone) ? std::optional(Stage::record)
                                                                                                    : std::nullopt;
    return r.cloudActive ? std::optional(Stage::cloudRecord) : std::nullopt;
}

// Locally the voice model's own answer decides and sign-in plays no part. In the cloud library a
// busy local voice model also blocks the start, even when signedIn and cloudCanStart are both
// true.
bool canRecord(const CaptureReadings& r) {
    if (r.isLocal) return r.voiceCanStart;
    return r.signedIn && r.cloudCanStart && !r.voiceBusy;
}

bool talkGated(const CaptureReadings& r) {
    return r.talkAvailability == Availability::needsAccount || r.talkAvailability == Availability::needsPro;
}

// Library and sign-in are tested before the mode, so neither mode has an entry without a signed-in
// cloud library. With one, Record always has its entry, and Talk has one unless talkGated holds.
std::optional<QString> optionsEntry(const CaptureReadings& r) {
    if (r.isLocal || !r.signedIn) return std::nullopt;
    if (r.mode == VoiceSessionMode::talk) return talkGated(r) ? std::nullopt : std::optional(QStringLiteral("Talk Options…"));
    return QStringLiteral("Recording Options…");
}

// The cases run from strongest to weakest: a stoppable session, gated Talk, Record, then Talk. The
// braces fill Primary by position (action, label, symbol, kind, enabled, help), so a change to the
// order of its fields must be repeated in each return.
Primary primary(const CaptureReadings& r) {
    // A session that can no longer be stopped falls through to the mode's usual button; notices()
    // reports it as "finishing" instead.
    if (r.session && r.session->canStop)
        return {Primary::Action::showSession, QStringLiteral("Show Session"), {}, QStringLiteral("secondary"), true, {}};
    // Must come before the Talk case at the end, which would otherwise show gated Talk as a
    // disabled "Start Talking" button. This one stays enabled.
    if (r.mode == VoiceSessionMode::talk && talkGated(r))
        return {Primary::Action::seePro,
                QStringLiteral("See Pro"),
                QStringLiteral("sparkle"),
                QStringLiteral("primary"),
                true,
                QStringLiteral("Talk is part of Vellora Pro")};
    if (r.mode == VoiceSessionMode::record)
        return {Primary::Action::record,
                QStringLiteral("Record"),
                QStringLiteral("mic"),
                QStringLiteral("primary"),
                canRecord(r),
                r.isLocal ? QStringLiteral("Record on this computer") : QStringLiteral("Record in the cloud with Vellora Pro")};
    // Only ready without a blocker enables the button. While availability is still checking, it is
    // shown but disabled.
    return {Primary::Action::startTalking,
            QStringLiteral("Start Talking"),
            QStringLiteral("waveform"),
            QStringLiteral("primary"),
            r.talkAvailability == Availability::ready && !r.talkStartBlocker,
            QStringLiteral("Start a conversation with your notes")};
}

QString emptyMessage(const CaptureReadings& r) {
    if (!r.isLocal && !r.signedIn)
        return QStringLiteral("Sign in to record into your cloud library, or keep recording on this computer.");
    if (r.isLocal) return QStringLiteral("Record a thought and it becomes a note. Everything stays on this computer.");
    return QStringLiteral("Record a thought and it becomes a note in your cloud library.");
}

// Notices are independent of each other and are returned in the order tested, so a message comes
// first and several can appear together.
std::vector<Notice> notices(const CaptureReadings& r, const QString& message, bool stagePresent) {
    std::vector<Notice> shown;
    if (!message.isEmpty())
        shown.push_back(
            {QStringLiteral("message"), QStringLiteral("warning"), QStringLiteral("exclamationmark.triangle"), {}, message});
    // Gives the reason for a disabled "Start Talking" button. The test of talkStartBlocker also
    // guards the dereference below.
    if (r.mode == VoiceSessionMode::talk && r.talkAvailability == Availability::ready && !stagePresent && r.talkStartBlocker)
        shown.push_back({QStringLiteral("talkBlocker"),
                         QStringLiteral("neutral"),
                         QStringLiteral("exclamationmark.circle"),
                         {},
                         *r.talkStartBlocker});
    if (r.session && !r.session->canStop)
        shown.push_back({QStringLiteral("finishing"), QStringLiteral("neutral"), QStringLiteral("waveform"),
                         r.session->kind == CompactSessionState::Kind::talk ? QStringLiteral("Ending the conversation")
                                                                            : QStringLiteral("Finishing a recording"),
                         r.session->status});
    // Carries only its key, with all texts empty. A download keeps it up even when modelReady is
    // true, so it goes only when the model is ready and nothing is downloading.
    if (r.mode == VoiceSessionMode::record && r.isLocal && (!r.modelReady || r.downloading) && !r.session && !stagePresent)
        shown.push_back({QStringLiteral("speechModel"), {}, {}, {}, {}});
    if (r.mode == VoiceSessionMode::record && !r.isLocal && r.cloudFallback && !stagePresent)
        shown.push_back({QStringLiteral("recordLocally"),
                         QStringLiteral("warning"),
                         QStringLiteral("laptopcomputer"),
                         {},
                         QStringLiteral("Record on this computer works without the cloud: free, offline, transcribed by "
                                        "the local speech model.")});
    return shown;
}

// The phase picks status, tone and buttons; the words are then decided separately below. Flags not
// set in a case keep their false defaults.
RecordPanel recordPanel(Phase phase, const QString& modelStatus, const QString& transcript, const QString& preview,
                        bool modelReady, bool awaitingSpeechModel, bool hasRetryableSession, bool cancelledBeforeMicrophone) {
    RecordPanel panel;
    panel.tone = QStringLiteral("neutral");
    switch (phase) {
    case Phase::ready:
        if (cancelledBeforeMicrophone) {
            panel.status = modelStatus;
            panel.buttons = {QStringLiteral("close")};
            break;
        }
        panel.status = QStringLiteral("Ready to record.");
        break;
    case Phase::preparing:
        panel.status = QStringLiteral("Waiting for the microphone…");
        panel.busy = true;
        panel.buttons = {QStringLiteral("stop")};
        break;
    case Phase::capturing:
        panel.status = QStringLiteral("Listening on this computer.\nYour words become a note when you stop.");
        panel.live = true;
        panel.buttons = {QStringLiteral("stop")};
        break;
    case Phase::transcribing:
        panel.status = modelStatus;
        panel.busy = true;
        break;
    case Phase::saved:
        panel.status = modelStatus;
        panel.tone = QStringLiteral("success");
        panel.buttons = {QStringLiteral("close"), QStringLiteral("open")};
        break;
    case Phase::failed:
        panel.status = modelStatus;
        // Waiting for the speech model also arrives as failed, but keeps the neutral tone set at
        // the top.
        if (!awaitingSpeechModel) panel.tone = QStringLiteral("warning");
        panel.buttons = {QStringLiteral("close")};
        // Whether retry is offered and whether it can be pressed are separate: with a retryable
        // session and no ready model, the button is listed while retryEnabled is false.
        if (hasRetryableSession) panel.buttons.push_back(QStringLiteral("retry"));
        panel.retryEnabled = modelReady;
        break;
    }
    // A transcript wins over the preview in every phase. Without one, words appear only while
    // capturing: an empty preview gives "Listening…" with listening set, and a preview of "buy
    // milk" gives those words with listening false.
    if (!transcript.isEmpty()) {
        panel.showsWords = true;
        panel.finalWords = transcript;
    } else if (phase == Phase::capturing) {
        panel.showsWords = true;
        panel.listening = preview.isEmpty();
        panel.partialWords = panel.listening ? QStringLiteral("Listening…") : preview;
    }
    return panel;
}

// An empty title means no heading. Only a failure with no audio heard and no wait for the speech
// model gets one.
QString recordPanelTitle(Phase phase, bool awaitingSpeechModel, bool heardAudio) {
    if (phase != Phase::failed || awaitingSpeechModel || heardAudio) return {};
    return QStringLiteral("The recording did not start");
}

// Sentences of its own are used only for live Record and cloud sessions; otherwise the session's
// status is passed on, or "Finishing…" without a session.
QString compactStatus(const std::optional<CompactSessionState>& session, bool modelReady, bool downloading, bool helperMissing,
                      bool microphoneSilent) {
    using Kind = CompactSessionState::Kind;
    if (!session) return QStringLiteral("Finishing…");
    if (!session->live) return session->status;
    switch (session->kind) {
    case Kind::record:
        // Silence is tested first because it outranks anything about the model. After it, a ready
        // model hides the download and helper states, and a download hides a missing helper.
        if (microphoneSilent) return VoiceCaptureModel::microphoneSilentSentence();
        if (modelReady) return QStringLiteral("Becomes a note when you stop.");
        if (downloading) return QStringLiteral("The speech model is downloading; the note follows.");
        if (helperMissing)
            return QStringLiteral("Kept on this computer; the note follows once the transcription helper is in place.");
        return QStringLiteral("Kept on this computer; the note follows once the speech model is ready.");
    case Kind::talk:
        return session->status;
    case Kind::cloudRecord:
        return QStringLiteral("Transcribing as you speak.");
    }
    return session->status;
}

QString compactTitle(const std::optional<CompactSessionState>& session, bool talkView) {
    if (talkView) return QStringLiteral("Talk");
    // A session that can still be stopped is starting, not finishing.
    return !session || session->live || session->canStop ? QStringLiteral("Recording") : QStringLiteral("Finishing");
}

QString microphoneDetail(MicrophoneAccess access) {
    switch (access) {
    case MicrophoneAccess::allowed:
        // Nothing is granted here: what was checked is that an input opens.
        return QStringLiteral("An input was found and opened.");
    case MicrophoneAccess::notRequested:
        return QStringLiteral("Vellora asks the first time you record.");
    case MicrophoneAccess::denied:
        // No per-application permission exists here: a denied input is one
        // that would not open, never a switch the user turned off.
        return QStringLiteral(
            "The microphone could not be opened. Check the input in your system's Sound settings, under Input.");
    case MicrophoneAccess::restricted:
        return QStringLiteral("Microphone access is restricted on this computer.");
    }
    return {};
}

// notRequested does not raise the banner, since nothing has been refused yet.
bool microphoneBannerShown(MicrophoneAccess access) {
    return access == MicrophoneAccess::denied || access == MicrophoneAccess::restricted;
}

// Decides visibility first, then texts, then buttons. A hidden view returns at once with empty
// texts and no buttons.
MicrophoneView microphoneView(MicrophoneStyle style, MicrophoneAccess access, bool isCapturing, bool requesting,
                              bool settingsAvailable, bool inputFound) {
    MicrophoneView view;
    view.shown = style == MicrophoneStyle::row || microphoneBannerShown(access);
    if (!view.shown) return view;
    // denied covers two situations, told apart by inputFound: no device at all, or a device that
    // would not open. At most one of the two flags is true.
    const bool missing = access == MicrophoneAccess::denied && !inputFound;
    const bool refused = access == MicrophoneAccess::denied && inputFound;
    view.title = missing   ? QStringLiteral("No microphone found")
                 : refused ? QStringLiteral("Microphone unavailable")
                           : QStringLiteral("Microphone access is off");
    // The failed recording's status already says no microphone was found:
    // beside it the banner says what to do, in other words.
    view.detail = missing ? QStringLiteral("Connect a microphone, then check again.") : microphoneDetail(access);
    view.allowedBadge = style == MicrophoneStyle::row && access == MicrophoneAccess::allowed;
    // No buttons are offered during a capture or once access is allowed.
    if (isCapturing || access == MicrophoneAccess::allowed) return view;
    if (access == MicrophoneAccess::notRequested)
        view.buttons.push_back({QStringLiteral("allow"), QStringLiteral("Allow…"), !requesting});
    else if (settingsAvailable && !missing)
        view.buttons.push_back({QStringLiteral("openSettings"), QStringLiteral("Open Sound Settings"), true});
    // Added for every remaining state, after the more specific button. A refused input with
    // settings available gets "openSettings" and "checkAgain"; a missing one gets only
    // "checkAgain". A request in progress disables "allow" and "checkAgain" but leaves the
    // settings button usable.
    view.buttons.push_back({QStringLiteral("checkAgain"), QStringLiteral("Check Again"), !requesting});
    return view;
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const QList<LanguageRow>& cloudLanguages() {
    static const QList<LanguageRow> list{{QStringLiteral("auto"), QStringLiteral("Automatic")},
                                         {QStringLiteral("en"), QStringLiteral("English")},
                                         {QStringLiteral("ro"), QStringLiteral("Romanian")}};
    return list;
}

// Unlike the cloud list this has no "auto" row, so a language is always named.
const QList<LanguageRow>& spokenLanguages() {
    static const QList<LanguageRow> list{
        {QStringLiteral("en"), QStringLiteral("English")},    {QStringLiteral("ro"), QStringLiteral("Romanian")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},    {QStringLiteral("fr"), QStringLiteral("French")},
        {QStringLiteral("de"), QStringLiteral("German")},     {QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("pt"), QStringLiteral("Portuguese")}, {QStringLiteral("ar"), QStringLiteral("Arabic")},
        {QStringLiteral("zh"), QStringLiteral("Chinese")},    {QStringLiteral("ja"), QStringLiteral("Japanese")},
        {QStringLiteral("ko"), QStringLiteral("Korean")},     {QStringLiteral("hi"), QStringLiteral("Hindi")}};
    return list;
}

QString composerHint(const QString& draft) {
    return draft.isEmpty() ? QStringLiteral("Ctrl+Shift+R") : QStringLiteral("Return to save");
}

// Trims before testing, so a draft of only spaces saves nothing although composerHint, which sees
// the raw draft, already says "Return to save". "  milk " is returned as "milk", unless the cloud
// library is signed out or the notes are busy.
std::optional<QString> draftToSave(const QString& draft, bool cloudSignedOut, bool notesBusy) {
    const QString text = draft.trimmed();
    if (text.isEmpty() || cloudSignedOut || notesBusy) return std::nullopt;
    return text;
}

} // namespace vellora::CaptureRules
