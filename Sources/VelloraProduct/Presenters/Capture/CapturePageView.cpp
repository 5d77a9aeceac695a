/*
 * Computes the capture page's faces on demand: readings() gathers the state of the models into one
 * snapshot, and CaptureRules decides from it what is shown and enabled. attach relays the models'
 * signals to the single changed signal, so little is stored here beyond the draft, the options
 * flag and the last microphone reading. Actions run the other way: they look at the present state
 * again, then call a model, the cloud source or post a command to the window. The background
 * tasks' keys are read from the same models and checked again on their signals.
 */
#include "VelloraProduct/Presenters/Capture/CapturePageView.h"

#include "VelloraCaptureIntegration/NativeVoiceCapture.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/Window/NewNoteToEdit.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"

#include <QGuiApplication>

namespace vellora {

using Phase = VoiceCaptureModel::Phase;

CapturePageView::CapturePageView(QObject* parent)
    : WindowView(parent), m_readMicrophone([this] {
          // The voice model answers when there is one; before a model is attached the platform is
          // asked directly, so the first reading below already works.
          NotesHost* model = notes();
          return model ? model->voice().microphoneAccess() : NativeVoiceCapture::microphoneAccess();
      }) {
    m_microphone = m_readMicrophone();
    // The permission may have changed in the desktop's settings meanwhile.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) checkMicrophone();
        });
}

void CapturePageView::attach() {
    // Dropped before the model is looked up, so that without one the cloud actions find null and
    // do nothing.
    m_cloud.reset();
    if (NotesHost* model = notes()) {
        m_cloud = std::make_shared<ModelCloudRecordSource>(*model);
        const auto relay = [this] { Q_EMIT changed(); };
        for (auto signal : {&NotesHost::noticeChanged, &NotesHost::busyChanged}) follow(model, signal, relay);
        // stateChanged tells each change of where the library runs and of the session.
        for (auto signal : {&AccountState::stateChanged, &AccountState::billingChanged}) follow(&model->account(), signal, relay);
        for (auto signal : {&WorkspaceNavigation::captureSurfaceChanged, &WorkspaceNavigation::windowLayoutChanged})
            follow(&model->navigation(), signal, relay);
        follow(&model->voice(), &VoiceCaptureModel::changed, relay);
        follow(&model->cloudRecord(), &CloudRecordModel::changed, relay);
        follow(&model->cloudTalk(), &CloudTalkModel::changed, relay);
        follow(&model->talk(), &LocalTalkCoordinator::changed, relay);
        // These two signals and the two handlers below cover what the task keys are made of: where
        // the library runs, whether the session is confirmed, the voice mode and the Talk
        // availability.
        for (auto signal : {&AccountState::isLocalChanged, &AccountState::sessionConfirmedChanged})
            follow(&model->account(), signal, [this] { m_tasks.update(); });
        // A second handler beside the relay. It compares the model's refusal flag with the one
        // noted by the last check, so the permission is read again when the flag flips and not on
        // each voice signal.
        follow(&model->voice(), &VoiceCaptureModel::changed, [this] {
            m_tasks.update();
            // A Record that could not open the microphone, or opened it again.
            if (NotesHost* current = notes(); current && current->voice().microphoneRefused() != m_microphoneRefused)
                checkMicrophone();
        });
        follow(&model->cloudTalk(), &CloudTalkModel::changed, [this] { m_tasks.update(); });
    }
    // Runs without a model as well: the tasks then get a null host, which stops what was started
    // for the previous one.
    attachTasks();
    // Comes last because it emits changed, and listeners should then read the new model with its
    // cloud source and tasks in place.
    checkMicrophone();
}

void CapturePageView::setBackgroundTasks(bool run) {
    if (m_backgroundTasks == run) return;
    m_backgroundTasks = run;
    attachTasks();
    Q_EMIT changed();
}

void CapturePageView::attachTasks() {
    // Switching the tasks off is done by attaching null, which advances their counters and so ends
    // those under way at their next check.
    NotesHost* model = m_backgroundTasks ? notes() : nullptr;
    m_tasks.attach(model, [this] { return asksTalkAvailability(); });
}

bool CapturePageView::asksTalkAvailability() const {
    NotesHost* model = notes();
    // A pinned conversation does not depend on the service's answer, so nothing is requested for
    // it.
    if (!model || shown().talk().pinned()) return false;
    // The key holds only while the availability is still being checked. An answer that moves the
    // state on turns it false, and a later return to checking turns it true and asks again.
    return model->voice().mode() == VoiceSessionMode::talk
           && model->talkAvailability().state() == TalkAvailability::State::checking && model->sessionConfirmed();
}

void CapturePageView::setMicrophoneReader(std::function<MicrophoneAccess()> read) {
    m_readMicrophone = std::move(read);
    checkMicrophone();
}

// Needs a window: the pointer is not tested here. The callers in this class first return when
// notes() gives no model.
ShownReadings CapturePageView::shown() const { return m_window->shown(); }

MicrophoneAccess CapturePageView::microphoneAccess() const {
    // Usable without a window, unlike shown(): the stored permission then stands as it is, and
    // otherwise the shown readings have the last word on it.
    return m_window ? m_window->shown().microphone(m_microphone) : m_microphone;
}

CaptureReadings CapturePageView::readings() const {
    CaptureReadings r;
    NotesHost* model = notes();
    // Default readings go to the rules when there is no model, so callers that need only the
    // snapshot do without a null check.
    if (!model) return r;
    const ShownReadings shown = this->shown();
    const ShownRecording recording = shown.recording();
    VoiceCaptureModel& voice = model->voice();
    r.mode = voice.mode();
    // This is the library's place as shown. Actions that depend on the real one, such as
    // pressPrimary and chooseRuns, ask the model instead.
    r.isLocal = shown.isLocal();
    r.signedIn = model->hasSession();
    r.notesBusy = model->busy();
    r.surface = shown.captureSurface();
    r.session = shown.session();
    r.talkAvailability = shown.talkAvailability();
    const auto talkPhase = shown.talk().phase();
    // Finalizing already counts as an outcome, before the conversation has ended or failed.
    r.talkHasOutcome = talkPhase == CloudTalkModel::Phase::finalizing || talkPhase == CloudTalkModel::Phase::ended
                       || talkPhase == CloudTalkModel::Phase::failed;
    r.talkStartBlocker = model->cloudTalk().startBlocker();
    r.talkAvailabilityProblem = shown.talkAvailabilityProblem();
    r.talkHasLines = shown.talkHasLines();
    r.phase = recording.phase();
    r.voiceCanStart = recording.canStart();
    r.voiceBusy = voice.isBusy();
    r.modelReady = recording.modelReady();
    r.downloading = voice.isDownloading();
    r.awaitingSpeechModel = voice.awaitingSpeechModel();
    // A selected session whose capture was cancelled offers no retry, and neither does an empty
    // selection.
    r.hasRetryableSession = voice.selected() && voice.selected()->capture != VoiceCaptureState::cancelled;
    r.cancelledBeforeMicrophone = recording.cancelledBeforeMicrophone();
    r.cloudCanStart = model->cloudRecord().canStart();
    r.cloudFallback = model->cloudRecord().fallbackToLocalAvailable();
    r.cloudActive = shown.cloudRecordActive();
    return r;
}

QString CapturePageView::stage() const {
    const auto stage = CaptureRules::stage(readings());
    // An empty string stands for no stage, the state in which the page's own microphone banner may
    // show.
    if (!stage) return {};
    switch (*stage) {
    case CaptureRules::Stage::record:
        return QStringLiteral("record");
    case CaptureRules::Stage::cloudRecord:
        return QStringLiteral("cloudRecord");
    case CaptureRules::Stage::talk:
        return QStringLiteral("talk");
    }
    // The switch has no default, so a compiler can warn about a stage added without a case; this
    // return covers a value that no case names.
    return {};
}

QString CapturePageView::mode() const {
    NotesHost* model = notes();
    return model && model->voice().mode() == VoiceSessionMode::talk ? QStringLiteral("talk") : QStringLiteral("record");
}

void CapturePageView::setMode(const QString& mode) {
    NotesHost* model = notes();
    if (!model) return;
    // Any word other than "talk" selects Record.
    const bool talk = mode == QLatin1String("talk");
    model->voice().setMode(talk ? VoiceSessionMode::talk : VoiceSessionMode::record);
    // Leaving Talk also hides an open Talk surface, which would otherwise stay set under the
    // Record mode. A surface of another kind is left alone.
    if (!talk && model->navigation().captureSurface() == CaptureSurface::talk)
        model->navigation().setCaptureSurface(CaptureSurface::hidden);
    Q_EMIT changed();
}

bool CapturePageView::talkGated() const { return CaptureRules::talkGated(readings()); }

bool CapturePageView::sessionShown() const {
    const auto r = readings();
    // A session that exists but cannot be stopped is not shown; chip() applies the same test, so
    // the two agree.
    return r.session && r.session->canStop;
}

ChipFace CapturePageView::chip() const {
    const auto r = readings();
    if (!r.session || !r.session->canStop) return {};
    const bool talk = r.session->kind == CompactSessionState::Kind::talk;
    return {true, talk ? QStringLiteral("Talk") : QStringLiteral("Recording"), r.session->timer, r.session->live, talk};
}

QString CapturePageView::emptyMessage() const { return CaptureRules::emptyMessage(readings()); }

bool CapturePageView::cloudSignedOut() const {
    const auto r = readings();
    // A library on this computer needs no account, so this is false there whatever the session is.
    return !r.isLocal && !r.signedIn;
}

QList<CaptureNoticeRow> CapturePageView::notices() const {
    NotesHost* model = notes();
    if (!model) return {};
    const auto r = readings();
    const bool staged = CaptureRules::stage(r).has_value();
    // A sentence the stage's panel already says (a Record refused by a
    // library that also failed to load) is said once, there.
    // The page's own notice: one of the list, a note or a pane is told there.
    const auto& published = model->notice();
    const QString message =
        published && published->place.showsAt(NoticePlace::page(QStringLiteral("capture"))) ? published->sentence : QString();
    // Without a stage no panel repeats the sentence, so the notice must stay. With one, only an
    // identical text is held back; a different status leaves both visible.
    const bool saidByThePanel = staged && !message.isEmpty() && shown().recording().status() == message;
    QList<CaptureNoticeRow> list;
    for (const auto& notice : CaptureRules::notices(r, saidByThePanel ? QString() : message, staged)) {
        if (notice.key == QLatin1String("speechModel")) continue; // its own banner, speechModel
        // The key is tested before published is read. This relies on the rules giving the key
        // "message" only for a sentence that is not empty, and such a sentence exists only while
        // published holds a value.
        const bool succeeded = notice.key == QLatin1String("message") && published->kind == vellora::Notice::Kind::success;
        // A success replaces the rule's tone and symbol, while other notices keep theirs. The last
        // two values are tryAgain, for the message of an unconfirmed account, and tryAgainEnabled,
        // which is false while the host is busy.
        list.append({notice.key, succeeded ? QStringLiteral("success") : notice.tone,
                     succeeded ? QStringLiteral("checkmark.circle") : notice.symbol, notice.title, notice.message,
                     notice.key == QLatin1String("message") && model->accountUnconfirmed(), !model->busy()});
    }
    return list;
}

CaptureMicrophoneFace CapturePageView::microphone() const {
    const auto r = readings();
    const MicrophoneAccess access = microphoneAccess();
    // Limits the page's banner to Record mode without a stage. The panel's flag ignores both, so
    // with the record stage open and the permission missing only the panel shows it. The actions
    // are withdrawn while a session exists.
    const bool onPage = r.mode == VoiceSessionMode::record && !CaptureRules::stage(r);
    return {onPage && CaptureRules::microphoneBannerShown(access), CaptureRules::microphoneBannerShown(access),
            CaptureRules::microphoneDetail(access), !r.session.has_value(),
            m_window ? m_window->shown().microphoneName() : QString()};
}

CaptureSpeechModelFace CapturePageView::speechModel() const {
    NotesHost* model = notes();
    if (!model) return {};
    const auto r = readings();
    // The message is left empty because only the presence of the "speechModel" key matters here.
    // It comes from the same rule as notices(), which skips that key so that the banner is not
    // shown twice.
    const auto shown = CaptureRules::notices(r, {}, CaptureRules::stage(r).has_value());
    const bool onPage =
        std::any_of(shown.begin(), shown.end(), [](const auto& notice) { return notice.key == QLatin1String("speechModel"); });
    // Without the helper the panel's own status says what the recording
    // waits for, and the banner has nothing to offer beside it.
    return {onPage, !r.modelReady && !(r.phase == Phase::failed && model->voice().helperMissing())};
}

CapturePrimaryFace CapturePageView::primary() const {
    // The face leaves out the rule's action; pressPrimary works it out anew at the press.
    const auto p = CaptureRules::primary(readings());
    return {p.label, p.symbol, p.kind, p.enabled, p.help};
}

CaptureRecordPanelFace CapturePageView::panel() const {
    NotesHost* model = notes();
    if (!model) return {};
    const ShownReadings shown = this->shown();
    const ShownRecording record = shown.recording();
    const auto r = readings();
    const auto panel = CaptureRules::recordPanel(r.phase, record.status(), record.transcript(), record.preview(), r.modelReady,
                                                 r.awaitingSpeechModel, r.hasRetryableSession, r.cancelledBeforeMicrophone);
    const LevelHistory& levels = record.levels();
    // Filled by position, in the order of the struct's members and not of its properties: title
    // comes last although its property stands before showsWords. Two neighbouring strings or flags
    // that trade places would still compile.
    return {record.timer(),
            panel.status,
            panel.tone,
            panel.busy,
            panel.live,
            {levels.begin(), levels.end()},
            panel.showsWords,
            panel.finalWords,
            panel.partialWords,
            panel.listening,
            {panel.buttons.begin(), panel.buttons.end()},
            panel.retryEnabled,
            CaptureRules::recordPanelTitle(r.phase, r.awaitingSpeechModel, !levels.empty())};
}

CompactCaptureFace CapturePageView::compact() const {
    NotesHost* model = notes();
    if (!model) return {};
    const ShownReadings shown = this->shown();
    const auto session = shown.session();
    // The wording follows the window's layout rather than the session's kind, so the title and the
    // stop button have their text even while no session exists.
    const bool talkView =
        model->navigation().windowLayout().compact && model->navigation().windowLayout().kind == CaptureKind::talk;
    const bool modelReady = shown.recording().modelReady();
    // Bound by value, since partialWords may be overwritten below.
    auto [levels, finalWords, partialWords] = shown.turn(session);
    const bool live = session && session->live;
    // A silent microphone is not listening: its status says so instead.
    const bool silent = live && session->kind == CompactSessionState::Kind::record && !shown.recording().pinned()
                        && model->voice().microphoneSilent();
    // Words already heard win: a final "Hello" or any partial word turns listening off and is
    // shown as it is. With both empty in a live session that is not silent, the placeholder takes
    // the place of the partial words and the flag tells the two apart.
    const bool listening = live && !silent && finalWords.isEmpty() && partialWords.isEmpty();
    if (listening) partialWords = QStringLiteral("Listening…");
    // Filled by position in the order of CompactCaptureFace's members. The same silent flag goes
    // to the status rule and, as the last value, to statusAlert, so the text and its alert change
    // together.
    return {
        session.has_value(),
        CaptureRules::compactTitle(session, talkView),
        session ? session->timer : QStringLiteral("00:00"),
        live,
        session && session->muted,
        session && session->canStop,
        talkView,
        CaptureRules::compactStatus(session, modelReady, model->voice().isDownloading(), model->voice().helperMissing(), silent),
        {levels.begin(), levels.end()},
        finalWords,
        partialWords,
        listening,
        talkView ? QStringLiteral("End") : QStringLiteral("Stop and Save"),
        talkView ? QStringLiteral("End the conversation") : QStringLiteral("Stop recording and save the note"),
        silent};
}

void CapturePageView::setDraft(const QString& draft) {
    // Writing the same text emits nothing, so a text field bound both ways does not loop.
    if (m_draft == draft) return;
    m_draft = draft;
    Q_EMIT changed();
}

bool CapturePageView::newNoteEnabled() const {
    NotesHost* model = notes();
    return model && !model->busy() && !cloudSignedOut();
}

bool CapturePageView::languageShown() const {
    const auto r = readings();
    // Cloud recordings take their language from the options sheet, so this row is left to local
    // ones.
    return r.isLocal && r.mode != VoiceSessionMode::talk;
}

bool CapturePageView::languageEnabled() const { return !readings().voiceBusy; }

QString CapturePageView::language() const {
    NotesHost* model = notes();
    return model ? model->voice().language() : QString();
}

void CapturePageView::setLanguage(const QString& code) {
    if (NotesHost* model = notes()) model->voice().setLanguage(code);
}

void CapturePageView::setOptionsShown(bool shown) {
    if (m_optionsShown == shown) return;
    m_optionsShown = shown;
    Q_EMIT changed();
}

bool CapturePageView::runsLocal() const { return readings().isLocal; }

bool CapturePageView::runsEnabled() const {
    const auto r = readings();
    return !r.voiceBusy && !r.notesBusy;
}

// ---- Actions --------------------------------------------------------------

void CapturePageView::post(const QString& command) {
    if (m_window) m_window->post(command);
}

void CapturePageView::pressPrimary() {
    NotesHost* model = notes();
    if (!model) return;
    // Worked out again because the state may have changed after the button was drawn; a press that
    // is no longer allowed ends here.
    const auto p = CaptureRules::primary(readings());
    if (!p.enabled) return;
    switch (p.action) {
    case CaptureRules::Primary::Action::showSession:
        post(NotesWindowCommand::showCapture);
        return;
    case CaptureRules::Primary::Action::seePro:
        if (m_window) m_window->showPlans();
        return;
    case CaptureRules::Primary::Action::record:
        // Set before the start, so that a recording that is refused has its panel open to say why.
        model->navigation().setCaptureSurface(CaptureSurface::record);
        // The library is read when the start runs, not when the button was drawn.
        if (model->isLocal())
            model->voice().startRecording();
        else if (m_cloud)
            (void)m_cloud->run(CloudRecordSource::Operation::start);
        return;
    case CaptureRules::Primary::Action::startTalking:
        startTalking(*model);
        return;
    }
}

// The conversation runs on this page: the engine applies its own gates and
// publishes why it did not start, which the page's Talk stage shows.
void CapturePageView::startTalking(NotesHost& model) {
    // While the shown conversation is pinned no real one is started and the surface stays as it
    // is.
    if (shown().talk().pinned()) return;
    model.navigation().setCaptureSurface(CaptureSurface::talk);
    CloudTalkModel& talk = model.cloudTalk();
    // A conversation under way keeps its run and what it shows. A new one
    // belongs to this page, not to the workspace an earlier one ran in, so
    // the window follows it as it follows a recording.
    if (!talk.isBusy()) {
        model.navigation().setTalkUsesWorkspace(false);
        // Reached only when no conversation is busy, so a running one is not cleared. The start
        // below is called in both cases and leaves any refusal to the engine.
        talk.newConversation();
    }
    (void)talk.start();
}

void CapturePageView::stopAndSave() {
    if (NotesHost* model = notes()) model->voice().stopRecording();
}

void CapturePageView::closePanel() {
    // Changes the navigation only: neither a recording nor a conversation is stopped by closing
    // its panel.
    if (NotesHost* model = notes()) model->navigation().setCaptureSurface(CaptureSurface::hidden);
}

void CapturePageView::openNote() {
    NotesHost* model = notes();
    if (!model) return;
    QPointer<CapturePageView> self(this);
    [](QPointer<CapturePageView> page, VoiceCaptureModel* voice) -> QCoro::Task<> {
        co_await voice->openSavedNote();
        // The page may have gone during the wait. The note is opened either way, but the command
        // needs the page's window.
        if (page) page->post(NotesWindowCommand::showMainWindow);
    }(self, &model->voice());
}

void CapturePageView::retry() {
    NotesHost* model = notes();
    // Recovery works on the selected session, so without one there is nothing to retry.
    if (!model || !model->voice().selected()) return;
    (void)model->voice().recover(*model->voice().selected());
}

void CapturePageView::saveDraft() {
    NotesHost* model = notes();
    if (!model) return;
    // Kept beside the text to save, which the rule may return in another form. The comparison
    // after the save needs the draft exactly as it was typed.
    const QString submitted = m_draft;
    const auto text = CaptureRules::draftToSave(submitted, cloudSignedOut(), model->busy());
    if (!text) return;
    // The save outlives the page; the draft is cleared only while it still
    // holds what was submitted, so words typed meanwhile stay.
    [](QPointer<CapturePageView> page, NotesHost* notes, QString text, QString submitted) -> QCoro::Task<> {
        const bool saved = co_await notes->createNote(text);
        // With "Buy milk" submitted and "Buy milk and eggs" in the field when the save returns,
        // the two differ and the draft stays. A failed save keeps it as well.
        if (saved && page && page->m_draft == submitted) page->setDraft(QString());
    }(QPointer<CapturePageView>(this), model, *text, submitted);
}

void CapturePageView::newNote() {
    // Applies the button's own condition again, as the host may have become busy since it was
    // drawn.
    if (NotesHost* model = notes(); model && newNoteEnabled()) (void)newNoteToEdit(model);
}

void CapturePageView::signIn() { post(NotesWindowCommand::showSignIn); }

void CapturePageView::recordOnThisComputer() {
    if (NotesHost* model = notes()) (void)model->useLocalLibrary();
}

void CapturePageView::recordLocallyInstead() {
    if (m_cloud) (void)m_cloud->run(CloudRecordSource::Operation::recordOnThisComputer);
}

void CapturePageView::chooseRuns(bool local) {
    NotesHost* model = notes();
    // Choosing the side already in use does nothing, so neither a library switch nor a session
    // restore is started for it.
    if (!model || local == model->isLocal()) return;
    if (local)
        (void)model->useLocalLibrary();
    else
        (void)model->restoreCloudSession();
}

void CapturePageView::checkMicrophone() {
    m_microphone = m_readMicrophone();
    NotesHost* model = notes();
    // Noted together with the permission, because the voice handler in attach calls here whenever
    // the model's flag differs from this one; left stale, it would repeat the check on each voice
    // signal. changed is emitted even when both readings are the same as before.
    m_microphoneRefused = model && model->voice().microphoneRefused();
    Q_EMIT changed();
}

void CapturePageView::stopCompact() {
    NotesHost* model = notes();
    if (!model) return;
    // The session is read at the moment of the press and stopped by its own kind, not by the
    // layout that chose the button's label. One that has ended or cannot be stopped is left alone.
    const auto session = shown().session();
    if (!session || !session->canStop) return;
    (void)CompactSession::stop(*model, session->kind);
}

void CapturePageView::showLibrary() { post(NotesWindowCommand::showMainWindow); }

} // namespace vellora
