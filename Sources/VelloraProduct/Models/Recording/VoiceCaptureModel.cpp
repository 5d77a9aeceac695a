// The recording model's state and readings, the start of a recording, its
// level reports and live preview, and its stop, failure and interruption.
#include "VelloraProduct/Models/Recording/ProductAuthored.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"

#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"
#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraCaptureIntegration/VoiceStorageFailure.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraSupport/DetachedWork.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraProduct/Models/Recording/IdempotencyKey.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSpeechIntegration/LocalSpeechModels.h"
#include "VelloraSpeechIntegration/LocalSpeechRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

namespace vellora {

using namespace std::chrono;
using recording::freshKey;

// Minutes are not carried into hours: 3725 seconds gives "62:05". A negative count reads "00:00",
// and minutes past 99 simply widen the text.
QString elapsedTimerText(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

namespace {

const QString kReadyToRecord = QStringLiteral("Ready to record");
// Stored with the session row at its creation, and again when interrupted() has to create a lost
// row anew, so both rows carry the same instructions.
const QString kRecordInstructions = QStringLiteral("verbatim-record-v1");
// Also serves as a marker: cancelledBeforeMicrophone() compares the status with this text, so a
// cancelled start must set exactly this constant.
const QString kCancelledBeforeMicrophone = QStringLiteral("Recording cancelled before the microphone started.");

// False only when the journal in `folder` is known to hold no audio: no
// folder, or a checkpoint of 0 bytes. An unreadable one is left for
// recovery to judge. Reads files: not on the main thread.
bool journalKeepsAudio(const QString& folder, const QUuid& sessionID) {
    if (!QFileInfo::exists(folder)) return false;
    try {
        // Only the byte count matters here, so the checkpoint is read without verification, as the
        // preview does.
        return CaptureAudioJournal::readCheckpoint(folder, sessionID, false).bytes > 0;
    } catch (const std::exception&) {
        return true;
    }
}

// An error of another type casts to null and gives false. Callers remove a folder or create a row
// again on a true answer, so a busy or unreadable library must not pass for a missing session.
bool isMissingSession(const std::exception& error) {
    const auto* journal = dynamic_cast<const VoiceJournalError*>(&error);
    return journal && journal->kind() == VoiceJournalError::Kind::missing;
}

} // namespace

// ---- Creation ---------------------------------------------------------------------

VoiceCaptureModel::VoiceCaptureModel(VoiceContext& context, VoiceWork& siblings)
    : m_context(context), m_work(siblings), m_setup(context.speechSetup()), m_pending(context.localStore().directory()) {
    m_audioGap = new QTimer(this);
    // Single shot, because receive() starts it afresh with every level report; it fires once when
    // the reports pause for the whole interval.
    m_audioGap->setSingleShot(true);
    m_audioGap->setInterval(audioGapBound);
    // Stopped whenever the phase leaves preparing and capturing, so it only
    // ever fires for the recording that runs.
    connect(m_audioGap, &QTimer::timeout, this, [this] { noAudioSinceLastReport(); });
    // The fallback choice: the first model of the catalog, or the built-in default when the
    // catalog is empty. A stored choice replaces it below only if the catalog still lists that id.
    m_speechModel = m_setup.catalog.isEmpty() ? LocalSpeechModelCatalog::defaultModel() : m_setup.catalog.first();
    if (const auto& defaults = m_context.preferences()) {
        const QVariant language = defaults->value(bundleKey(".voiceLanguage"));
        try {
            // A missing or non-string preference counts as "en". Text that the runtime cannot
            // normalize throws and ends at the same value, so construction does not fail on a bad
            // preference.
            m_language = LocalSpeechRuntime::normalizedLanguage(language.typeId() == QMetaType::QString ? language.toString()
                                                                                                        : QStringLiteral("en"));
        } catch (const std::exception&) {
            m_language = QStringLiteral("en");
        }
        const QVariant chosen = defaults->value(bundleKey(".speechModel"));
        const QString id = chosen.typeId() == QMetaType::QString ? chosen.toString() : QString();
        for (const LocalSpeechModel& model : m_setup.catalog) {
            if (model.id == id) {
                m_speechModel = model;
                break;
            }
        }
    }
}

// The flag goes false before the capture is destroyed. Suspended coroutines hold their own copy of
// the shared flag and test it when they resume, and work already posted to the main thread tests
// it before touching the model.
VoiceCaptureModel::~VoiceCaptureModel() {
    *m_alive = false;
    // The capture's destructor drains its queues, so no callback of it runs
    // after this point.
    m_capture.reset();
}

QString VoiceCaptureModel::bundleKey(const char* suffix) const {
    return m_context.service().configuration().bundleID() + QString::fromLatin1(suffix);
}

// Without a preferences store the value is dropped silently; the choice then lasts only as long as
// this model.
void VoiceCaptureModel::storeDefault(const char* suffix, const QString& value) const {
    if (const auto& defaults = m_context.preferences()) defaults->setValue(bundleKey(suffix), value);
}

// The models lie beside the library folder, not inside it: a library at "/data/Notes" gives
// "/data/Models/Speech".
QString VoiceCaptureModel::modelFolder() const {
    return QFileInfo(m_context.localStore().directory()).dir().filePath(QStringLiteral("Models/Speech"));
}

// The returned function can be called from any thread and keeps no ownership of the model.
// Delivery is queued even from the main thread, so the work runs after the current call has
// returned to the event loop.
std::function<void(VoiceCaptureModel::MainThreadWork)> VoiceCaptureModel::mainThreadPoster() {
    std::weak_ptr<bool> alive = m_alive;
    return [alive, self = this](MainThreadWork work) {
        // The application object lives for the process, so posting to it is
        // safe from any thread; the model is looked at only on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, self, work = std::move(work)] {
                // Both tests are needed: the lock fails once nobody holds the flag, while a
                // coroutine still suspended after the model's destruction keeps the flag alive
                // with the value false.
                const auto flag = alive.lock();
                if (flag && *flag) work(*self);
            },
            Qt::QueuedConnection);
    };
}

// ---- Published setters ------------------------------------------------------------

void VoiceCaptureModel::setPhase(Phase phase) {
    // Setting the current phase again does nothing at all: no announcement, and no release of a
    // deferred model.
    if (m_phase == phase) return;
    m_phase = phase;
    // The silence warning belongs to a running recording, so leaving those two phases stops the
    // gap timer and withdraws the warning before the announcement goes out.
    if (phase != Phase::capturing && phase != Phase::preparing) {
        m_audioGap->stop();
        m_microphoneSilent = false;
    }
    announce();
    // A model put aside during a recording is taken up once the phase is no longer busy.
    // Transcribing still counts as busy, so the change waits until the audio is dealt with.
    if (!isRecordingBusy() && m_deferredModel) {
        LocalSpeechModel model = std::move(*m_deferredModel);
        // A moved-from optional still holds a value, so it is reset; otherwise the next phase
        // change would post the model again.
        m_deferredModel.reset();
        // Posted instead of called, so that the caller of setPhase() can finish its own changes,
        // such as the status that usually follows, before the model is switched.
        mainThreadPoster()([model](VoiceCaptureModel& self) { (void)self.useModel(model); });
    }
}

void VoiceCaptureModel::setStatus(const QString& status) {
    if (m_status == status) return;
    m_status = status;
    announce();
}

void VoiceCaptureModel::setSeconds(double seconds) {
    if (m_seconds == seconds) return;
    m_seconds = seconds;
    announce();
}

void VoiceCaptureModel::setSelected(std::optional<VoiceSession> session) {
    m_selected = std::move(session);
    announce();
}

void VoiceCaptureModel::setMicrophoneSilent(bool silent) {
    // The timer is stopped even when the flag is already false, so a pending timeout cannot raise
    // the warning afterwards. The next level report starts it again.
    if (!silent) m_audioGap->stop();
    if (m_microphoneSilent == silent) return;
    m_microphoneSilent = silent;
    announce();
}

void VoiceCaptureModel::setTranscript(const QString& text) {
    if (m_transcript == text) return;
    m_transcript = text;
    announce();
}

void VoiceCaptureModel::setPreview(const QString& text) {
    if (m_preview == text) return;
    m_preview = text;
    announce();
}

void VoiceCaptureModel::setAwaitingSpeechModel(bool value) {
    if (m_awaitingSpeechModel == value) return;
    m_awaitingSpeechModel = value;
    announce();
}

// The three values change together under one announcement, so observers do not see a new state
// beside an old sentence.
void VoiceCaptureModel::setModel(SpeechModelState state, bool ready, const QString& status) {
    m_modelState = std::move(state);
    m_modelReady = ready;
    m_modelStatus = status;
    announce();
}

void VoiceCaptureModel::setModelStatus(const QString& status) {
    if (m_modelStatus == status) return;
    m_modelStatus = status;
    announce();
}

void VoiceCaptureModel::setMode(VoiceSessionMode mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    announce();
}

void VoiceCaptureModel::setLanguage(const QString& language) {
    if (m_language == language) return;
    m_language = language;
    announce();
}

void VoiceCaptureModel::setLegacyModelRemoval(std::optional<QString> sentence) {
    if (m_legacyModelRemoval == sentence) return;
    m_legacyModelRemoval = std::move(sentence);
    announce();
}

// ---- Readings -----------------------------------------------------------------------

bool VoiceCaptureModel::isRecordingBusy() const noexcept {
    // Transcribing is included because stop() and stopAfterFailure() hold that phase while they
    // save audio; a new recording must not replace the selected session and capture underneath
    // them.
    return m_phase == Phase::preparing || m_phase == Phase::capturing || m_phase == Phase::transcribing;
}

bool VoiceCaptureModel::isBusy() const {
    return isRecordingBusy() || m_work.localTalkActive() || m_work.cloudTalkBusy() || m_work.cloudRecordBusy();
}

bool VoiceCaptureModel::cancelledBeforeMicrophone() const {
    return m_phase == Phase::ready && m_status == kCancelledBeforeMicrophone;
}

QString VoiceCaptureModel::microphoneSilentSentence() {
    // Two lines beside Stop and Save in the compact window: no more.
    return QStringLiteral("The microphone stopped sending audio. What it sent is kept.");
}

// The fraction is cut off, not rounded: 59.9 seconds still reads "00:59".
QString VoiceCaptureModel::timerText() const { return elapsedTimerText(static_cast<qint64>(m_seconds)); }

bool VoiceCaptureModel::canStart() const {
    // Each condition has its sentence in availabilityMessage(), which start() shows when this is
    // false. A condition added here needs one there too, or a blocked start would show a sentence
    // that does not explain it.
    return !isBusy() && m_context.isLocal() && m_mode == VoiceSessionMode::record && !m_context.libraryWorkRuns();
}

namespace {

const QString kNoMicrophone = QStringLiteral("No microphone was found. Connect one, then try again.");
const QString kNoMicrophoneAudio = QStringLiteral(
    "The microphone did not send any audio, so nothing was recorded. Check the input in your system's Sound settings, under "
    "Input, then try again.");

} // namespace

MicrophoneAccess VoiceCaptureModel::microphoneAccess() const {
    // A failed open outweighs what the system reports, since permission can be granted while the
    // device still refuses. A later successful open in runStart() or checkMicrophone() clears the
    // flag.
    if (m_microphoneRefused) return MicrophoneAccess::denied;
    if (m_setup.microphone) {
        if (const auto source = m_setup.microphone()) return source->access();
        // A configured microphone factory that yields no source counts as denied; it does not fall
        // back to the system's microphone.
        return MicrophoneAccess::denied;
    }
    return NativeVoiceCapture::microphoneAccess();
}

bool VoiceCaptureModel::microphoneFound() const {
    if (m_setup.microphone) {
        const auto source = m_setup.microphone();
        // A source with an invalid format counts as no microphone, which turns the denied sentence
        // into the request to connect one.
        return source && source->format().isValid();
    }
    return NativeVoiceCapture::microphoneFound();
}

QCoro::Task<> VoiceCaptureModel::checkMicrophone() {
    // A running recording holds the device; its own outcome is the answer.
    if (isRecordingBusy()) co_return;
    // A copy of the shared flag lives in the coroutine frame, so it can be read after the wait
    // even if the model has been destroyed.
    const auto alive = m_alive;
    const bool opened = co_await NativeVoiceCapture::probe(m_setup.microphone);
    // A recording may have started during the probe. Its own open then decides about the refusal,
    // and the probe's result is dropped.
    if (!*alive || isRecordingBusy()) co_return;
    // Nothing has changed when the stored refusal already matches the result, for example
    // refused=true and opened=false, so no announcement is made.
    if (m_microphoneRefused == !opened) co_return;
    m_microphoneRefused = !opened;
    announce();
}

QString VoiceCaptureModel::availabilityMessage() const {
    // The first matching reason wins, so the order is part of the result: the kind of library,
    // then talk mode, then work in progress, and only then the microphone.
    if (!m_context.isLocal())
        return QStringLiteral("This library records in the cloud with Vellora Pro. Choose On this computer to record "
                              "locally for free.");
    if (m_mode == VoiceSessionMode::talk) {
        if (auto blocker = m_work.cloudTalkStartBlocker()) return *blocker;
        return QStringLiteral("Ready to talk · Cloud · Uses Vellora Pro credits");
    }
    if (isRecordingBusy()) return QStringLiteral("Finish the current recording before starting another.");
    if (m_work.localTalkActive() || m_work.cloudTalkBusy())
        return QStringLiteral("Finish the current conversation before recording.");
    if (m_work.cloudRecordBusy()) return QStringLiteral("Finish the current cloud recording before recording on this computer.");
    if (m_context.libraryWorkRuns()) return QStringLiteral("Wait for the current library request to finish.");
    switch (microphoneAccess()) {
    case MicrophoneAccess::denied:
        // Denied also covers a missing device, so the two are told apart here: one asks to connect
        // a microphone, the other to check the input settings.
        if (!microphoneFound()) return kNoMicrophone;
        return QStringLiteral(
            "The microphone could not be opened. Check the input in your system's Sound settings, under Input.");
    case MicrophoneAccess::restricted:
        return QStringLiteral("This computer's settings do not allow microphone access for Vellora.");
    case MicrophoneAccess::notRequested:
        return QStringLiteral("Local transcription · Free forever · Record listens through your computer's microphone");
    case MicrophoneAccess::allowed:
        return QStringLiteral("Local transcription · Free forever · No account needed");
    }
    return {};
}

LocalSpeechModelAvailability VoiceCaptureModel::availability(const LocalSpeechModel& model) const {
    // A model with no recorded state is treated as not installed.
    return m_speechModelStates.value(model.id, LocalSpeechModelAvailability::notInstalled());
}

QString VoiceCaptureModel::directory(const VoiceSession& session) const {
    const QUuid id = QUuid::fromString(session.id);
    // The id becomes a folder name, so only the canonical form is accepted: lower case,
    // hyphenated, without braces. Text such as "../x" parses to a null id and throws, and a braced
    // or upper-case id throws because it differs from its own rewritten form.
    if (id.isNull() || id.toString(QUuid::WithoutBraces).toLower() != session.id) throw VoiceJournalError::missing();
    return QDir(m_context.localStore().directory()).filePath(QStringLiteral("VoiceSessions/") + session.id);
}

QString VoiceCaptureModel::noSpeechMark(const QString& folder) { return folder + QStringLiteral("/no-speech"); }

bool VoiceCaptureModel::foundNoSpeech(const QString& id) const {
    // The ids held in memory answer first; otherwise the mark file in the session's folder does.
    // An id that directory() rejects has no folder and so gives false.
    if (m_noSpeech.contains(id)) return true;
    VoiceSession session;
    session.id = id;
    try {
        return QFileInfo::exists(noSpeechMark(directory(session)));
    } catch (const std::exception&) {
        return false;
    }
}

void VoiceCaptureModel::clearWorkspacePresentation() {
    // Clearing during a recording or conversation would take away the session its later steps rely
    // on, so the call is ignored then.
    if (isBusy()) return;
    m_work.clearCloudRecordPresentation();
    // Replacing the operation id turns late level reports, timers and previews of the earlier
    // recording into strangers: each compares its own generation with this one and gives up.
    m_operation = QUuid::createUuid();
    m_historyGeneration = QUuid::createUuid();
    cancelPreview();
    m_selected.reset();
    m_sessions.clear();
    m_transcript.clear();
    m_preview.clear();
    m_seconds = 0;
    m_levels.clear();
    // Fields are assigned directly so that one announcement covers the whole reset. Skipping
    // setPhase() loses nothing, because the model is not busy here and the gap timer was stopped
    // when the last recording left its phase.
    m_phase = Phase::ready;
    m_status = kReadyToRecord;
    m_awaitingSpeechModel = false;
    announce();
}

// ---- Start --------------------------------------------------------------------------

QCoro::Task<> VoiceCaptureModel::start() {
    if (!canStart()) {
        const QString sentence = availabilityMessage();
        setStatus(sentence);
        m_log.error("Record start blocked: ", Public(sentence));
        co_return;
    }
    // Set before the first wait, so that a second call to start() finds the model busy and is
    // turned away.
    setPhase(Phase::preparing);
    setStatus(QStringLiteral("Waiting for microphone access…"));
    m_stopRequested = false;
    setAwaitingSpeechModel(false);
    const auto began = steady_clock::now();
    m_log.notice("Record start requested: microphonePermission=", Public(AudioRouteSnapshot::permissionStatus()),
                 " language=", Public(m_language));
    // The id of this recording attempt. Callbacks and coroutines carry a copy, and any stop,
    // failure or reset replaces it, which is how late results are recognized.
    m_operation = QUuid::createUuid();
    const QUuid generation = m_operation;
    m_selected.reset();
    m_transcript.clear();
    m_preview.clear();
    m_seconds = 0;
    m_levels.clear();
    // Spacing is measured from this mark, so zero lets the first preview depend on the recording's
    // length as well as the spacing from its beginning.
    m_previewBoundary = 0;
    announce();

    const auto alive = m_alive;
    std::optional<QString> failure;
    try {
        co_await runStart(generation, began);
    } catch (const std::exception& error) {
        if (*alive) {
            m_log.error("Record start failed: ", ErrorValue(error, isProductAuthored(error)));
            failure = voiceStorageFailureSentence(error, VoiceStorageMoment::starting);
        }
    }
    // If the attempt has ended meanwhile, for example because the wait for first audio ran out
    // before the open failed, the generation no longer matches and stopAfterFailure() ignores this
    // second failure.
    if (failure && *alive) stopAfterFailure(*failure, generation);
}

// Leaves in one of three ways: a normal return with the capture running, a normal return after a
// cancellation, or an exception that start() turns into a sentence. Every wait is followed by a
// check that the model still exists.
QCoro::Task<> VoiceCaptureModel::runStart(QUuid generation, steady_clock::time_point began) {
    const auto alive = m_alive;
    // Asked of the device now: an earlier refused open is no reason to refuse
    // this one, which opens the device again below.
    const bool found = microphoneFound();
    MicrophoneAccess access = MicrophoneAccess::denied;
    if (m_setup.microphone) {
        if (const auto source = m_setup.microphone()) access = source->access();
    } else {
        access = NativeVoiceCapture::microphoneAccess();
    }
    const bool allowed = found && access == MicrophoneAccess::allowed;
    m_log.info("Record microphone access: allowed=", Public(allowed), " status=", Public(AudioRouteSnapshot::permissionStatus()),
               " after ", Public(DiagnosticLog::milliseconds(began)), " ms");
    if (!found) throw VoiceCaptureError(kNoMicrophone);
    if (!allowed) throw VoiceCaptureError(QStringLiteral("Allow Vellora microphone access in Settings to record a note."));
    // Nothing has been stored yet, so a cancellation here only restores the phase and status.
    if (m_stopRequested) {
        setPhase(Phase::ready);
        setStatus(kCancelledBeforeMicrophone);
        co_return;
    }
    const QString language = LocalSpeechRuntime::normalizedLanguage(m_language);
    storeDefault(".voiceLanguage", language);

    // The session is made on a connection of its own.
    const QString libraryFolder = m_context.localStore().directory();
    // Row and journal get the same id, which lets directory() find the audio folder from the
    // stored session alone.
    const QUuid sessionID = QUuid::createUuid();
    auto creating = [sessionID](LocalNotesStore& library) {
        return library.createVoiceSession(sessionID, VoiceSessionMode::record, kRecordInstructions);
    };
    QCoro::Task<VoiceSession> created = onOwnConnection(libraryFolder, std::move(creating));
    VoiceSession session = co_await std::move(created);
    if (!*alive) co_return;
    // Selected before the journal is created, so that a failure from here on finds the row and can
    // cancel it or mark it for recovery.
    setSelected(session);
    const QString folder = directory(session);

    // Work given to co_await is a named local, never a temporary of the
    // co_await expression: GCC 12 destroys such temporaries a second time
    // with the coroutine frame.
    auto create = [folder, sessionID, language] { return std::make_shared<CaptureAudioJournal>(folder, sessionID, language); };
    std::shared_ptr<CaptureAudioJournal> journal;
    // The error is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and the cleanup below has to wait for a worker.
    std::exception_ptr refused;
    try {
        journal = co_await detachedWork(userInitiated, std::move(create));
    } catch (...) {
        refused = std::current_exception();
    }
    if (!*alive) co_return;
    if (refused) {
        // A start refused before its journal could keep any audio leaves
        // nothing behind: no session row that names a recording, no folder.
        auto forgetting = [id = session.id, folder, sessionID](LocalNotesStore& library) {
            // With audio on disk both folder and row stay. The failure path then finds the session
            // still selected and marks it interrupted.
            if (journalKeepsAudio(folder, sessionID)) return false;
            QDir(folder).removeRecursively();
            try {
                library.deleteVoiceSession(id);
            } catch (const std::exception&) {
                return false; // kept as stored; its ending marks it cancelled
            }
            return true;
        };
        QCoro::Task<bool> forgotten = onOwnConnection(m_writes, libraryFolder, std::move(forgetting));
        const bool gone = co_await std::move(forgotten);
        if (!*alive) co_return;
        // With the selection gone, preserveAfterFailure() has no session to examine and the
        // failure only shows its sentence. If the row could not be deleted it stays selected, and
        // endWithoutAudio() cancels it instead.
        if (gone && m_selected && m_selected->id == session.id) setSelected(std::nullopt);
        std::rethrow_exception(refused);
    }
    // Covers a stop pressed while the row and journal were being made, when stop() had no capture
    // to end and could only leave this request. The journal is finished first, then the row is
    // marked cancelled.
    if (m_stopRequested) {
        auto finish = [journal] { journal->finish(); };
        co_await detachedWork(userInitiated, std::move(finish));
        if (!*alive) co_return;
        QCoro::Task<VoiceSession> cancelled =
            changedOnOwnConnection(libraryFolder, session, VoiceSessionChange::capture(VoiceCaptureState::cancelled), freshKey());
        VoiceSession ended = co_await std::move(cancelled);
        if (!*alive) co_return;
        setSelected(ended);
        setPhase(Phase::ready);
        setStatus(kCancelledBeforeMicrophone);
        co_await refreshHistory();
        co_return;
    }

    // The capture's callbacks arrive off the main thread, so they hold only the poster and the
    // generation and leave every look at the model to the posted work.
    auto post = mainThreadPoster();
    auto capture = std::make_shared<NativeVoiceCapture>(
        journal,
        [post, generation](NativeVoiceCapture::Meter meter) {
            post([meter, generation](VoiceCaptureModel& self) { self.receive(meter, generation); });
        },
        [post, generation](QString sentence) {
            post([sentence, generation](VoiceCaptureModel& self) {
                if (self.m_operation == generation && self.m_phase != Phase::transcribing)
                    self.stopAfterFailure(sentence, generation);
            });
        },
        m_setup.microphone);
    journal.reset();
    // From here stop() ends the capture itself instead of setting the request flag. No wait lies
    // between the last check of that flag and this line, so a stop cannot fall between the two.
    m_capture = capture;
    setStatus(QStringLiteral("Starting microphone…"));
    // Armed before the open is awaited, so that a device which hangs while opening is bounded as
    // well as one that opens and stays silent.
    QTimer::singleShot(firstAudioBound, this, [this, generation] { noAudioWithinBound(generation); });
    try {
        co_await capture->start();
    } catch (...) {
        // Only the current attempt may record a refusal; an open that fails after its recording
        // has ended says nothing about a newer one.
        if (*alive && m_operation == generation) m_microphoneRefused = true;
        throw;
    }
    // An open the sound server held past the bound returns to a start that
    // has ended meanwhile.
    if (!*alive || m_operation != generation) co_return;
    if (m_microphoneRefused) {
        m_microphoneRefused = false;
        announce();
    }
    // The phase need not be capturing yet. That change waits for the first level report and for
    // markCapturing() to store it.
    m_log.notice("Record capturing: session=", Hashed(session.id), " after ", Public(DiagnosticLog::milliseconds(began)), " ms");
    warmSpeechRuntime();
}

void VoiceCaptureModel::noAudioWithinBound(QUuid generation) {
    // Levels are tested as well as the phase, because the phase stays preparing while the first
    // report's mark is still being written. One report is enough to call the timer off.
    if (generation != m_operation || m_phase != Phase::preparing || !m_capture || !m_levels.empty()) return;
    m_log.error("Record start got no microphone audio within ", Public(qint64(firstAudioBound.count())), " ms");
    stopAfterFailure(kNoMicrophoneAudio, generation);
}

// ---- Level reports and preview --------------------------------------------------------

void VoiceCaptureModel::noAudioSinceLastReport() {
    if (m_phase != Phase::preparing && m_phase != Phase::capturing) return;
    m_log.error("Record got no microphone audio for ", Public(qint64(audioGapBound.count())), " ms at ", Public(m_seconds), " s");
    // The recording goes on: this only raises the warning, and the next report in receive() takes
    // it back.
    setMicrophoneSilent(true);
}

void VoiceCaptureModel::receive(NativeVoiceCapture::Meter meter, QUuid generation) {
    if (generation != m_operation) return;
    if (m_phase != Phase::preparing && m_phase != Phase::capturing) return;
    // The first report stores the session as capturing, once.
    if (m_selected && m_selected->capture == VoiceCaptureState::preparing && m_markingCapture != generation) {
        // The selected session reads preparing until the write returns, and more reports arrive in
        // that time. Remembering the generation keeps them from starting a second write.
        m_markingCapture = generation;
        (void)markCapturing(*m_selected, generation);
    }
    m_seconds = meter.seconds;
    m_levels.push(meter.level);
    // Starting a running timer restarts its interval, so the gap is counted from the latest
    // report.
    m_audioGap->start();
    m_microphoneSilent = false;
    announce();

    if (m_seconds >= automaticStopSeconds) {
        // Posted so that stop() does not run inside this report. Further reports may post it again
        // before it runs; the extra calls find the phase already changed and return.
        mainThreadPoster()([](VoiceCaptureModel& self) { (void)self.stop(); });
        return;
    }
    // One preview at a time, and not before enough audio exists. With a spacing of 10 s, say, and
    // the last mark at 30 s, the next would wait for 40 s. The mark moves even if startPreview()
    // declines, so a model that is not ready is tried again only after another full spacing.
    if (m_seconds >= firstPreviewSeconds && m_seconds - m_previewBoundary >= previewSpacingSeconds && !m_previewTask) {
        m_previewBoundary = m_seconds;
        startPreview(generation);
    }
}

// Takes the session by value, because the selection it came from can be replaced while the write
// runs.
QCoro::Task<> VoiceCaptureModel::markCapturing(VoiceSession session, QUuid generation) {
    const auto alive = m_alive;
    std::optional<VoiceSession> updated;
    std::optional<QString> failure;
    try {
        QCoro::Task<VoiceSession> marking =
            changedOnOwnConnection(m_writes, m_context.localStore().directory(), session,
                                   VoiceSessionChange::capture(VoiceCaptureState::capturing), freshKey());
        updated = co_await std::move(marking);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    if (!*alive) co_return;
    // Only this recording's own mark is cleared; a newer recording may already have set another.
    if (m_markingCapture == generation) m_markingCapture.reset();
    // A stop or failure meanwhile has taken the recording over.
    if (generation != m_operation || (m_phase != Phase::preparing && m_phase != Phase::capturing)) co_return;
    if (failure) {
        // A recording whose row cannot be marked is ended, and the audio heard so far goes through
        // the usual preservation.
        stopAfterFailure(*failure, generation);
        co_return;
    }
    m_selected = std::move(updated);
    // Assigned directly so that session, phase and status appear in one announcement. The gap
    // timer must keep running here, and setPhase() would leave it running for this phase too.
    m_phase = Phase::capturing;
    m_status = QStringLiteral("Recording");
    announce();
}

void VoiceCaptureModel::startPreview(QUuid generation) {
    // A preview is optional: without a ready model, a session or a runtime it is skipped silently
    // and the recording is unaffected.
    if (!m_modelReady || !m_selected || !m_runtime) return;
    const QUuid session = QUuid::fromString(m_selected->id);
    if (session.isNull()) return;
    QString folder;
    try {
        folder = directory(*m_selected);
    } catch (const std::exception&) {
        return;
    }
    // Runtime and language are copied into the task, so a change of either during the preview does
    // not reach it.
    m_previewTask = TaskHandle::start(
        [this, folder, session, runtime = m_runtime, language = m_language, generation](std::stop_token stop) -> QCoro::Task<> {
            co_await runPreview(folder, session, runtime, language, generation, stop);
        });
}

QCoro::Task<> VoiceCaptureModel::runPreview(QString folder, QUuid session, std::shared_ptr<LocalSpeechRuntime> runtime,
                                            QString language, QUuid generation, std::stop_token stop) {
    const auto alive = m_alive;
    // Whatever happens, the preview's export is removed and the task forgotten.
    QString wav;
    auto end = [&] {
        if (!wav.isEmpty()) QFile::remove(wav);
        // An empty handle is what allows receive() to start the next preview.
        if (*alive) m_previewTask.reset();
    };
    try {
        // The last 20 s from an unverified read: the preview is never stored,
        // and hashing the whole recording for it would grow with its length.
        auto exportTail = [folder, session] {
            const CaptureAudioCheckpoint checkpoint = CaptureAudioJournal::readCheckpoint(folder, session, false);
            return CaptureAudioJournal::wave(folder, checkpoint, previewWindowSeconds);
        };
        wav = co_await detachedWork(utility, std::move(exportTail));
    } catch (const std::exception&) {
        end();
        co_return;
    }
    // Tested between export and transcription, so that a stop does not pay for transcribing a
    // preview nobody will see.
    if (stop.stop_requested() || !*alive) {
        end();
        co_return;
    }
    QString text;
    try {
        text = co_await runtime->transcribe(wav, language, stop);
    } catch (const std::exception&) {
        end();
        co_return;
    }
    // The result is shown only while the same recording still runs. stop() changes both phase and
    // operation, so text that arrives late cannot appear beside the final transcript.
    if (!stop.stop_requested() && *alive && m_operation == generation && m_phase == Phase::capturing) setPreview(text);
    end();
}

void VoiceCaptureModel::cancelPreview() {
    // Only asks the task to end. The handle stays until runPreview() clears it, so no second
    // preview starts beside one that is still winding down.
    if (m_previewTask) m_previewTask->cancel();
}

// ---- Stop, failure and interruption -----------------------------------------------------

QCoro::Task<> VoiceCaptureModel::stop() {
    // Before the capture exists there is nothing to stop, so the wish is left for runStart(),
    // which looks at it before creating the session and again after the journal is made.
    if (m_phase == Phase::preparing && !m_capture) {
        m_stopRequested = true;
        setStatus(QStringLiteral("Cancelling…"));
        co_return;
    }
    if (m_phase != Phase::capturing && m_phase != Phase::preparing) co_return;
    // Stopped before the microphone sent anything: its journal may be empty.
    const bool heard = m_phase == Phase::capturing || !m_levels.empty();
    // Changed before the first wait: a second stop() then returns at once, and level reports still
    // in the queue are dropped.
    setPhase(Phase::transcribing);
    setStatus(QStringLiteral("Finishing audio…"));
    // No copy of the new id is kept; it serves to outdate the first-audio timer, the pending
    // capturing mark and the capture's failure callback.
    m_operation = QUuid::createUuid();
    const auto alive = m_alive;
    const auto stopTime = steady_clock::now();
    const bool loaded = co_await speechRuntimeIsLoaded();
    if (!*alive) co_return;
    m_log.notice("Record stop requested at ", Public(m_seconds), " s: modelLoaded=", Public(loaded),
                 " modelReady=", Public(m_modelReady));
    if (!m_modelReady) setStatus(QStringLiteral("Saving audio…"));
    std::optional<TaskHandle> preview = std::move(m_previewTask);
    // Emptied explicitly, since a moved-from optional still counts as holding a task. The local
    // handle is the one cancelled and awaited below.
    m_previewTask.reset();
    if (preview) preview->cancel();

    std::optional<QString> failure;
    try {
        // The local pointer keeps the capture alive until its stop has finished, whatever happens
        // to the member during the wait.
        if (std::shared_ptr<NativeVoiceCapture> capture = m_capture) {
            co_await capture->stop();
            m_capture.reset();
        }
        // The preview uses the same journal and speech runtime, so it has to be over before the
        // recording is finalized.
        if (preview) co_await preview->finished();
        const auto finalizeStart = steady_clock::now();
        if (!m_selected) throw VoiceJournalError::missing();
        bool audio = true;
        // The files are read only when no report was heard; otherwise audio is known to have
        // arrived.
        if (!heard) audio = co_await journalHoldsAudio(*m_selected);
        if (!*alive) co_return;
        if (!audio) {
            // A stop without audio is the user's cancellation, not a failure, so it ends in the
            // ready phase.
            co_await endWithoutAudio(Phase::ready, kCancelledBeforeMicrophone);
            co_return;
        }
        co_await finalize(*m_selected);
        if (*alive && m_phase == Phase::saved) {
            const auto total = DiagnosticLog::milliseconds(stopTime);
            // The second figure is the time before finalization: with 900 ms in total and 700 ms
            // since finalizeStart it logs 200, which also includes asking whether the runtime was
            // loaded.
            m_log.notice("Record stop to note: ms=", Public(total),
                         " audioAndPreviewMs=", Public(total - DiagnosticLog::milliseconds(finalizeStart)),
                         " modelLoadedAtStop=", Public(loaded));
        }
    } catch (const std::exception& error) {
        if (*alive) {
            m_log.error("Record finalization failed: ", ErrorValue(error, isProductAuthored(error)));
            // Kept for after the handler, where waiting is allowed again.
            failure = voiceStorageFailureSentence(error, VoiceStorageMoment::finishing);
        }
    }
    if (!failure || !*alive) co_return;
    // The error may have come from the capture's stop, before the wait above was reached, so the
    // preview is awaited here as well.
    if (preview) co_await preview->finished();
    if (!*alive) co_return;
    m_previewTask.reset();
    m_capture.reset();
    co_await interrupted(*failure, true);
}

void VoiceCaptureModel::stopAfterFailure(const QString& message, QUuid generation) {
    // The first failure wins. It replaces the operation and leaves the running phases, so a later
    // one, or one that races with stop(), returns here.
    if (generation != m_operation) return;
    if (m_phase != Phase::preparing && m_phase != Phase::capturing) return;
    setPhase(Phase::transcribing);
    setStatus(QStringLiteral("Preserving saved audio…"));
    m_operation = QUuid::createUuid();
    // The cleanup carries this new id and gives up after a wait if something else has taken the
    // model over.
    const QUuid failureGeneration = m_operation;
    std::shared_ptr<NativeVoiceCapture> capture = std::move(m_capture);
    m_capture.reset();
    std::optional<TaskHandle> preview = std::move(m_previewTask);
    m_previewTask.reset();
    if (preview) preview->cancel();
    (void)preserveAfterFailure(std::move(capture), std::move(preview), message, failureGeneration);
}

QCoro::Task<> VoiceCaptureModel::preserveAfterFailure(std::shared_ptr<NativeVoiceCapture> capture,
                                                      std::optional<TaskHandle> preview, QString message, QUuid generation) {
    const auto alive = m_alive;
    if (capture) {
        try {
            co_await capture->stop();
        } catch (const std::exception&) {
            // The first failure is the one shown; the journal keeps its last checkpoint.
        }
        // Released only after its stop has been awaited, and before the journal is examined.
        capture.reset();
    }
    if (preview) co_await preview->finished();
    if (!*alive || m_operation != generation) co_return;
    m_previewTask.reset();
    // A failure before any audio leaves nothing to recover.
    if (m_selected) {
        const bool audio = co_await journalHoldsAudio(*m_selected);
        if (!*alive || m_operation != generation) co_return;
        if (!audio) {
            // The session is cancelled, but the phase is failed and the original sentence stays
            // visible, unlike a stop by the user.
            co_await endWithoutAudio(Phase::failed, message);
            co_return;
        }
    }
    co_await interrupted(message, true);
}

QCoro::Task<bool> VoiceCaptureModel::journalHoldsAudio(VoiceSession session) {
    QString folder;
    try {
        folder = directory(session);
    } catch (const std::exception&) {
        // When the folder cannot be determined the answer leans towards audio, so the session is
        // kept for recovery and not cancelled.
        co_return true;
    }
    auto read = [folder, id = QUuid::fromString(session.id)] { return journalKeepsAudio(folder, id); };
    const bool audio = co_await detachedWork(userInitiated, std::move(read));
    co_return audio;
}

QCoro::Task<> VoiceCaptureModel::endWithoutAudio(Phase phase, QString status) {
    const auto alive = m_alive;
    m_log.notice("Record ended before any microphone audio; session cancelled");
    if (m_selected) {
        // Read and changed on the worker, after the writes asked for before
        // (the first level report's mark). A library another program holds
        // past its busy time-out keeps the session as it was stored; a
        // session the library lost takes its empty journal with it.
        auto cancelling = [id = m_selected->id, folder = directory(*m_selected),
                           key = freshKey()](LocalNotesStore& library) -> std::optional<VoiceSession> {
            try {
                // The stored row is read anew because the selected copy may still say preparing
                // although the capturing mark has since been written.
                const VoiceSession stored = library.voiceSession(id);
                // A session that needs no recovery has already reached its ending, so it is
                // returned as stored and not overwritten.
                if (!stored.needsCaptureRecovery()) return stored;
                return voiceSessionChanging(stored, VoiceSessionChange::capture(VoiceCaptureState::cancelled), key)(library);
            } catch (const std::exception& error) {
                // The folder goes only when the row is known to be missing and the journal is
                // known to be empty; in doubt it stays.
                if (isMissingSession(error) && !journalKeepsAudio(folder, QUuid::fromString(id)))
                    QDir(folder).removeRecursively();
                return std::nullopt;
            }
        };
        const QString id = m_selected->id;
        QCoro::Task<std::optional<VoiceSession>> cancelled =
            onOwnConnection(m_writes, m_context.localStore().directory(), std::move(cancelling));
        std::optional<VoiceSession> ended;
        try {
            ended = co_await std::move(cancelled);
        } catch (const std::exception&) {
            // The library could not be opened: the session stays as stored.
        }
        if (!*alive) co_return;
        // The selection is compared again because it may have changed during the write. An empty
        // result leaves the shown session as it was.
        if (ended && m_selected && m_selected->id == id) setSelected(ended);
    }
    // Set after the write, so the model stays busy and a new recording cannot begin until the
    // cancellation has been tried.
    setPhase(phase);
    setStatus(status);
    co_await refreshHistory();
}

QCoro::Task<> VoiceCaptureModel::interrupted(QString message, bool markCapture) {
    const auto alive = m_alive;
    m_log.error("Record session interrupted; source kept for recovery");
    // Here the failure is shown before the mark is written. The model is then no longer busy, so
    // the selection may change during the write and is compared by id afterwards.
    setPhase(Phase::failed);
    setStatus(message);
    cancelPreview();
    if (markCapture && m_selected) {
        // Read and marked on the worker, after the writes asked for before.
        struct Mark {
            // Three outcomes: a marked session, a refused change, or neither when the row needed
            // no mark or could not be read or restored. Only the first two alter the selection.
            std::optional<VoiceSession> marked;
            bool refused = false;
        };
        // Without a folder the mark is still tried, but a missing row is not created again, since
        // its audio cannot be checked.
        std::optional<QString> folder;
        try {
            folder = directory(*m_selected);
        } catch (const std::exception&) {}
        auto marking = [id = m_selected->id, folder, key = freshKey()](LocalNotesStore& library) {
            Mark mark;
            std::optional<VoiceSession> stored;
            try {
                stored = library.voiceSession(id);
            } catch (const std::exception& error) {
                // The library lost the session (another program removed the
                // log it was written to) while its journal kept audio: it is
                // stored again, so that recovery offers the audio back.
                if (!folder || !isMissingSession(error) || !journalKeepsAudio(*folder, QUuid::fromString(id))) return mark;
                try {
                    // The old id is reused so that the new row leads to the folder that still
                    // holds the audio. The code below then marks it interrupted like any other.
                    stored = library.createVoiceSession(QUuid::fromString(id), VoiceSessionMode::record, kRecordInstructions);
                } catch (const std::exception&) {
                    return mark;
                }
            }
            if (!stored->needsCaptureRecovery()) return mark;
            try {
                mark.marked =
                    voiceSessionChanging(*stored, VoiceSessionChange::capture(VoiceCaptureState::interrupted), key)(library);
            } catch (const std::exception&) {
                // The row exists but would not take the mark. The selection is dropped afterwards,
                // so no session is shown in a state the library does not hold.
                mark.refused = true;
            }
            return mark;
        };
        const QString id = m_selected->id;
        QCoro::Task<Mark> marked = onOwnConnection(m_writes, m_context.localStore().directory(), std::move(marking));
        const Mark mark = co_await std::move(marked);
        if (!*alive) co_return;
        if (m_selected && m_selected->id == id) {
            if (mark.marked) setSelected(mark.marked);
            if (mark.refused) setSelected(std::nullopt);
        }
    }
    // Queued and not awaited, so this coroutine finishes without waiting for the history; the
    // refresh is skipped if the model is gone by then.
    mainThreadPoster()([](VoiceCaptureModel& self) { (void)self.refreshHistory(); });
}

} // namespace vellora
