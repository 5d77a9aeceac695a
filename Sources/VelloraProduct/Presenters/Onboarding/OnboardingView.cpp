/*
 * Feeds the first-run guide's pages from a few stored readings and turns its button keys into
 * actions. The getters work out their values on each call from the step, the last microphone and
 * machine readings and the recording model, so derived values are never stored; `changed` tells
 * the page to read them again. Attaching to a window either applies a pinned state or starts the
 * live readings, and presses then move the step or finish the guide. Microphone answers arrive
 * asynchronously, through a guarded pointer, because the view can be destroyed while one is
 * pending.
 */
#include "VelloraProduct/Presenters/Onboarding/OnboardingView.h"

#include "VelloraCaptureIntegration/NativeVoiceCapture.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraPlatform/SoundSettings.h"
#include "VelloraProduct/Models/Recording/VLBytes.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NewNoteToEdit.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

namespace vellora {

namespace {

// The permission request; its answer is read again as the permission.
QCoro::Task<> askForMicrophone(QPointer<OnboardingView> view, std::function<void()> answered) {
    (void)co_await NativeVoiceCapture::requestMicrophoneAccess();
    // `answered` holds the view's raw `this`, so it may run only while the guarded pointer is
    // still set.
    if (view) answered();
}

} // namespace

OnboardingView::OnboardingView(QObject* parent) : WindowView(parent) {
    // The permission or free space may have changed while another application was in front, so
    // both are read again on return. A pinned guide keeps its machine reading, and a view without
    // a window does nothing.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive || !m_window) return;
        readMicrophone();
        if (!forced()) measure();
        Q_EMIT changed();
    });
}

OnboardingView::~OnboardingView() = default;

void OnboardingView::attach() {
    if (m_window) {
        follow(&notes()->account(), &AccountState::isLocalChanged, &OnboardingView::changed);
        follow(&notes()->voice(), &VoiceCaptureModel::changed, &OnboardingView::changed);
        // The pinned step and machine are copied once here, while the pinned speech state is
        // looked up by speech() on each call.
        if (const auto* forcedState = m_window->shown().pinnedOnboarding()) {
            m_step = forcedState->step;
            m_mac = forcedState->mac;
        }
        appeared();
    }
    Q_EMIT changed();
}

void OnboardingView::appeared() {
    readMicrophone();
    // A pinned guide stops here: measuring would overwrite the machine just copied from the
    // fixture, and no model check may run.
    if (forced()) return;
    measure();
    // After the guide is on screen: the check publishes as it starts, and the
    // window is still switching to the guide now.
    QTimer::singleShot(0, this, [this] {
        // The host is tested again because this runs on a later turn of the event loop. With
        // `this` as the timer's context, the call is dropped if the view is destroyed first.
        if (notes() && notes()->isLocal()) (void)notes()->voice().checkModel();
    });
}

bool OnboardingView::forced() const { return m_window && m_window->shown().pinnedOnboarding(); }

MicrophoneAccess OnboardingView::readAccess() const {
    return notes() ? notes()->voice().microphoneAccess() : NativeVoiceCapture::microphoneAccess();
}

void OnboardingView::readMicrophone() {
    m_access = readAccess();
    m_found = notes() ? notes()->voice().microphoneFound() : NativeVoiceCapture::microphoneFound();
}

// Gives the "Models" folder beside the library folder: a library at "/data/app/Library" gives
// "/data/app/Models". It uses the host without a test, so callers check notes() first, as
// measure() does.
QString OnboardingView::modelsFolder() const {
    const QString library = notes()->localStore().directory();
    return QDir::cleanPath(QFileInfo(library).dir().path() + QStringLiteral("/Models"));
}

void OnboardingView::measure() {
    if (notes()) m_mac = SystemCapabilities::current(modelsFolder());
}

// ---- Readings -------------------------------------------------------------------

MicrophoneAccess OnboardingView::effectiveAccess() const { return m_window ? m_window->shown().microphone(m_access) : m_access; }

// A microphone name supplied by the window's shown readings counts as a found input even when the
// last reading found none.
bool OnboardingView::inputFound() const { return m_found || (m_window && !m_window->shown().microphoneName().isEmpty()); }

OnboardingModelState OnboardingView::speech() const {
    if (forced()) return m_window->shown().pinnedOnboarding()->speech;
    if (!notes()) return OnboardingModelState::of(OnboardingModelState::Kind::checking);
    const VoiceCaptureModel& voice = notes()->voice();
    // While another model downloads this is false and no progress is passed on, so the card shows
    // the chosen model's own state. downloadAllowed() still sees that download through
    // isDownloading().
    const bool ownDownload =
        OnboardingRules::cardDownloadRuns(voice.isDownloading(), voice.downloadingModel(), voice.speechModel());
    return OnboardingModelState::speech(voice.modelState(), voice.modelStatus(), voice.checkingModel(), ownDownload,
                                        ownDownload ? voice.modelProgress() : std::nullopt);
}

SystemRequirements::Evaluation OnboardingView::evaluation() const {
    // Without a host the size is 0, which makes the required disk space 0 too; downloadAllowed()
    // has returned false before that could matter.
    const qint64 bytes = notes() ? notes()->voice().speechModel().bytes : 0;
    return SystemRequirements::evaluate(bytes, m_mac);
}

bool OnboardingView::downloadAllowed() const {
    if (!notes()) return false;
    const VoiceCaptureModel& voice = notes()->voice();
    return OnboardingRules::cardDownloadAllowed(voice.isBusy(), voice.isDownloading(), evaluation());
}

bool OnboardingView::isLocal() const { return notes() && notes()->isLocal(); }

bool OnboardingView::opensSettings() const { return DesktopSoundSettings().available(); }

QList<OnboardingButton> OnboardingView::footer() const {
    const auto buttons = OnboardingRules::footer(m_step, effectiveAccess(), m_requesting, speech());
    return {buttons.begin(), buttons.end()};
}

OnboardingHeading OnboardingView::heading() const {
    switch (m_step) {
    case OnboardingStep::welcome:
        return OnboardingRules::welcomeHeading(notes() && notes()->service().configuration().isDevelopment());
    case OnboardingStep::microphone:
        return OnboardingRules::microphoneHeading(effectiveAccess(), inputFound());
    case OnboardingStep::models:
        return OnboardingRules::modelsHeading();
    case OnboardingStep::done:
        return OnboardingRules::doneHeading(OnboardingRules::ready(speech(), effectiveAccess()));
    }
    return {};
}

OnboardingCardFace OnboardingView::card() const {
    if (!notes()) return {};
    const LocalSpeechModel& model = notes()->voice().speechModel();
    // The state is taken once, so the card's button, rows, downloading flag and progress all
    // describe the same reading.
    const OnboardingModelState state = speech();
    const QString size = VLBytes::size(model.bytes);
    const auto rows = OnboardingRules::cardRows(state, evaluation());
    return {QString(model.name + QStringLiteral(" speech model")),        size,
            OnboardingRules::cardControl(state, size, downloadAllowed()), {rows.begin(), rows.end()},
            state.kind == OnboardingModelState::Kind::downloading,        OnboardingRules::progressValue(state.progress),
            OnboardingRules::progressText(state.progress, size)};
}

QList<OnboardingSummaryRow> OnboardingView::summary() const {
    const auto row = [](const QString& title, const OnboardingSummary& value) {
        return OnboardingSummaryRow{title, OnboardingRules::kindName(value.kind), value.text};
    };
    return {
        row(QStringLiteral("Microphone"), OnboardingRules::microphoneSummary(effectiveAccess(), inputFound())),
        row(QStringLiteral("Speech model"), OnboardingRules::status(speech(), QStringLiteral("Record asks you to set it up"))),
        row(QStringLiteral("Talk"), OnboardingRules::talkSummary())};
}

// ---- Actions ----------------------------------------------------------------------

void OnboardingView::move(int delta) {
    const OnboardingStep next = OnboardingSteps::moved(m_step, delta);
    // A move past either end returns the same step, so going forward from `done` (3) changes
    // nothing and emits nothing.
    if (next == m_step) return;
    m_step = next;
    Q_EMIT changed();
}

// Keys are the ones carried by the footer's buttons; an unknown key falls through without effect.
void OnboardingView::press(const QString& key) {
    if (key == QLatin1String("back")) return move(-1);
    if (key == QLatin1String("getStarted") || key == QLatin1String("continue") || key == QLatin1String("skipForNow"))
        return move(1);
    if (key == QLatin1String("allowMicrophone")) return requestMicrophone();
    if (key == QLatin1String("skipSetup")) return finish(false);
    if (key == QLatin1String("startSession")) return finish(true);
    if (key == QLatin1String("writeNote")) {
        NotesHost* model = notes();
        // finish() returns quietly on a second call, so without this test another press would
        // still create a second note. The host is kept in a local, and nothing after finish()
        // touches this view's members.
        if (!model || m_finished) return;
        finish(false);
        // The guide is gone by now; the note is the model's own work, and
        // the keyboard goes into its body as after any New Note.
        (void)newNoteToEdit(model);
    }
}

void OnboardingView::finish(bool startSession) {
    if (m_finished || !m_window) return;
    // Set before calling the window, so a press arriving during that call returns at the test
    // above. It is never cleared; a call without a window leaves it unset, and the guide can still
    // be finished later.
    m_finished = true;
    m_window->finishOnboarding(startSession);
}

void OnboardingView::requestMicrophone() {
    // One request runs at a time; the flag also reaches the footer through `requesting`.
    if (m_requesting) return;
    m_requesting = true;
    Q_EMIT changed();
    (void)askForMicrophone(this, [this] {
        // The new permission is read before the flag is cleared and the page is told, so the page
        // never sees the request ended with the old answer.
        readMicrophone();
        m_requesting = false;
        Q_EMIT changed();
        // This tests the permission really read, not the one effectiveAccess() may show in its
        // place. An answer other than allowed leaves the guide on its step.
        if (m_access == MicrophoneAccess::allowed) move(1);
    });
}

void OnboardingView::openMicrophoneSettings() { DesktopSoundSettings().open(); }

void OnboardingView::checkAgain() {
    readMicrophone();
    // The new permission is shown at once, before the machine is measured; for a pinned guide the
    // work ends here.
    Q_EMIT changed();
    if (forced() || !notes()) return;
    measure();
    Q_EMIT changed();
    if (notes()->isLocal()) (void)notes()->voice().checkModel();
    // The microphone itself is asked again; its answer is read when it comes.
    [](QPointer<OnboardingView> self, QCoro::Task<> check) -> QCoro::Task<> {
        // The view and the task are parameters rather than captures because a coroutine keeps its
        // parameters in its own frame, while captures would go with the temporary lambda at the
        // first suspension.
        co_await std::move(check);
        if (!self) co_return;
        self->readMicrophone();
        Q_EMIT self->changed();
    }(QPointer<OnboardingView>(this), notes()->voice().checkMicrophone());
}

void OnboardingView::downloadModel() {
    // Progress is not returned here: it comes back through the recording model's `changed` signal,
    // which attach() follows.
    if (notes()) notes()->voice().downloadModel();
}

void OnboardingView::cancelDownload() {
    if (notes()) notes()->voice().cancelDownload();
}

} // namespace vellora
