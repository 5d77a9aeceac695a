/*
 * Drives one recording from start to saved note and returns a JSON report on it. denyNetwork puts
 * a system-call filter on the process and probes it, disposableLibrary copies the models and
 * builds a NotesModel in a scratch folder, and record works that model's voice capture while speak
 * plays synthetic speech from a pool thread. After the stop, record reads the notes back from the
 * store and adds the results of journalIntegrity and transcriptReport. The filter cannot be taken
 * off again, so whatever needs IPv4 or IPv6 must be done before denyNetwork. Setup and start
 * problems throw Failure, while a recording that ends badly still yields a report with result
 * "failed".
 */
#include "VoiceAcceptanceRun.h"

#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"
#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Recording/TranscriptCounts.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSupport/Sha256.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <netinet/in.h>
#include <seccomp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

using namespace std::chrono;

namespace {

const DiagnosticLog appLog{DiagnosticCategory::app};

// The account store of a library that never signs in.
class NoAccount final : public SessionStorage {
public:
    std::optional<QString> credential() const override { return std::nullopt; }
    std::optional<AccountSession> restore() override { return std::nullopt; }
    // Throwing makes an unexpected sign-in show up as a failure instead of leaving an account
    // behind; clear has nothing to remove, so it may be called freely.
    void save(const AccountSession&) override {
        throw VoiceAcceptanceRun::Failure(QStringLiteral("An acceptance run never signs in"));
    }
    void clear() override {}
};

// Runs a program to its end off the main thread; its exit status, or -1 when
// it could not start.
int runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    // The child's error output stays visible on this process's own stderr, while its standard
    // output is discarded.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(10'000)) return -1;
    // Waits without a time limit, so a program that hangs holds the calling thread. A crash is
    // reported as -1, the same as a failed start.
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

QCoro::Task<> VoiceAcceptanceRun::denyNetwork() {
    // A filter cannot read a connect's address, so the sockets themselves
    // are refused: IPv4 and IPv6 fail, the sound server's local socket stays.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) throw Failure(QStringLiteral("Could not deny network access: unknown"));
    // Makes the load cover the threads that already run, such as pool threads; without it the
    // filter would bind just the calling thread and what that thread starts later.
    int rc = seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    for (int family : {AF_INET, AF_INET6}) {
        // The first failing step keeps its code and the later ones are skipped, so the message
        // below names the original cause. libseccomp returns negative errno values, hence
        // strerror(-rc).
        if (rc == 0)
            rc = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(socket), 1,
                                  SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(family)));
    }
    // io_uring can open and connect sockets without going through the socket call, so refusing its
    // setup closes that second route.
    if (rc == 0) rc = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(io_uring_setup), 0);
    if (rc == 0) rc = seccomp_load(filter);
    // Frees the filter's description in this process; a filter already loaded stays in force in
    // the kernel.
    seccomp_release(filter);
    if (rc != 0) throw Failure(QStringLiteral("Could not deny network access: ") + QString::fromLocal8Bit(::strerror(-rc)));

    // The probe accepts EPERM alone as proof. On a machine that is merely offline, connect would
    // fail with ENETUNREACH, which says nothing about the filter, and the run is still refused.
    int result = 0;
    int error = 0;
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        result = -1;
        error = errno;
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(443);
        ::inet_pton(AF_INET, "1.1.1.1", &address.sin_addr);
        result = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // errno is saved before close, which may overwrite it.
        error = result == 0 ? 0 : errno;
        ::close(probe);
    }
    if (result != 0 && error == EPERM) {
        // The same text as denialLine in the header; change the two together, or a driver that
        // looks for that line will miss it.
        appLog.notice("Network access denied for this process; an outbound connection fails with EPERM");
        co_return;
    }
    throw Failure(QStringLiteral("Network is still reachable after denial (connect=") + QString::number(result)
                  + QStringLiteral(" errno=") + QString::number(error) + QStringLiteral(")"));
}

std::unique_ptr<NotesModel> VoiceAcceptanceRun::disposableLibrary(const QString& models, const QString& scratch,
                                                                  SpeechSetup speech) {
    // mkpath also succeeds for a folder that already exists; the mode then limits it to the owner,
    // as recordings and notes are stored beneath it.
    if (!QDir().mkpath(scratch) || ::chmod(QFile::encodeName(scratch).constData(), 0700) != 0)
        throw Failure(QStringLiteral("Could not create the scratch folder"));
    // There must be no Models folder in scratch yet: cp -R onto an existing directory puts the
    // copy inside it, one level too deep. With reflink=auto the copy shares disk blocks where the
    // file system can and is a full copy elsewhere.
    const QString target = QDir(scratch).filePath(QStringLiteral("Models"));
    const int status = runProgram(QStringLiteral("/bin/cp"),
                                  {QStringLiteral("-R"), QStringLiteral("--reflink=auto"), QDir::cleanPath(models), target});
    if (status != 0) throw Failure(QStringLiteral("Could not clone the model directory"));
    const ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:1/api/v1/"),
                                             ServiceConfiguration::developmentBundleID, true);
    return std::make_unique<NotesModel>(
        ProductService(configuration, std::make_shared<NoAccount>()), QDir(scratch).filePath(QStringLiteral("Local")), false,
        BillingFollowUp::standard(nullptr), AccountCheckRetry::standard(), NotesPlatform{}, std::move(speech));
}

std::optional<QFuture<void>> VoiceAcceptanceRun::speak(const Options& options, double after) {
    if (!options.say || options.say->isEmpty()) return std::nullopt;
    const QString text = *options.say;
    // "Samantha" names the synthesiser's default American voice.
    const QString voice = options.sayVoice == QStringLiteral("Samantha") ? QStringLiteral("en-us") : options.sayVoice;
    // Text, voice and delay are captured by value because the work outlives this call and the
    // caller's options may be gone by then.
    return QtConcurrent::run([text, voice, after] {
        // A negative delay counts as none; 1.0 becomes 1000 ms. The sleep blocks a pool thread,
        // not the caller.
        QThread::msleep(static_cast<unsigned long>(std::max(after, 0.0) * 1000));
        QTemporaryDir folder;
        const QString wav = folder.filePath(QStringLiteral("say.wav"));
        // Playback starts only once synthesis has exited with 0. A failure is logged and the
        // future still finishes normally, so the recording goes on and the lack of speech shows in
        // the word counts.
        if (!folder.isValid()
            || runProgram(QStringLiteral("espeak-ng"), {QStringLiteral("-s"), QStringLiteral("165"), QStringLiteral("-v"), voice,
                                                        QStringLiteral("-w"), wav, text})
                   != 0
            || runProgram(QStringLiteral("paplay"), {wav}) != 0)
            appLog.error("Acceptance fixture voice could not start");
    });
}

// Compares the journal's last checkpoint with the bytes on disk and measures the signal level. The
// id has to parse as a UUID, which record checks before calling.
QJsonObject VoiceAcceptanceRun::journalIntegrity(const QString& directory, const QString& id) {
    const CaptureAudioCheckpoint checkpoint = CaptureAudioJournal::readCheckpoint(directory, QUuid::fromString(id), true);
    QFile file(QDir(directory).filePath(QStringLiteral("source.pcm")));
    if (!file.open(QIODevice::ReadOnly)) throw Failure(QStringLiteral("Could not read the saved recording"));
    const QByteArray audio = file.readAll();
    Sha256 hash;
    // Hashes just the part the checkpoint vouches for: with 64000 checkpoint bytes in a 70000-byte
    // file, the last 6000 are left out. The minimum keeps first() within a file shorter than its
    // checkpoint.
    hash.add(QByteArrayView(audio).first(std::min<qsizetype>(audio.size(), checkpoint.bytes)));
    double squares = 0;
    double peak = 0;
    // Samples are 16 bits wide and an odd last byte is dropped, so 7 bytes give 3 samples. Unlike
    // the hash, the levels cover the whole file.
    const qsizetype samples = audio.size() / 2;
    for (qsizetype i = 0; i < samples; ++i) {
        // Scales to the range from -1.0 up to just below 1.0: 16384 becomes 0.5 and -32768 becomes
        // -1.0.
        const double v = qFromLittleEndian<qint16>(audio.constData() + 2 * i) / 32'768.0;
        squares += v * v;
        peak = std::max(peak, std::abs(v));
    }
    QJsonObject report;
    report.insert(QStringLiteral("checkpointBytes"), checkpoint.bytes);
    report.insert(QStringLiteral("fileBytes"), static_cast<qint64>(audio.size()));
    report.insert(QStringLiteral("seconds"), checkpoint.duration());
    report.insert(QStringLiteral("inputClosed"), checkpoint.inputClosed);
    report.insert(QStringLiteral("sha256Matches"), hash.peekHex() == checkpoint.sha256);
    // Without samples the division would be 0/0, and JSON has no NaN.
    if (samples > 0)
        report.insert(QStringLiteral("rms"), std::sqrt(squares / static_cast<double>(samples)));
    else
        report.insert(QStringLiteral("rms"), 0);
    report.insert(QStringLiteral("peakSample"), peak);
    return report;
}

QJsonObject VoiceAcceptanceRun::transcriptReport(const QString& text, const Options& options) {
    QJsonObject report;
    report.insert(QStringLiteral("characters"), static_cast<qint64>(recording::characterCount(text)));
    report.insert(QStringLiteral("words"), static_cast<qint64>(recording::wordCount(text)));
    report.insert(QStringLiteral("expectedWords"), static_cast<qint64>(options.expectedWords.size()));
    const QString lower = text.toLower();
    qint64 found = 0;
    // Matches substrings without regard to case, so "note" is found in "Notes". A word listed
    // twice counts twice, in both the expected and the found number.
    for (const QString& word : options.expectedWords)
        if (lower.contains(word.toLower())) ++found;
    report.insert(QStringLiteral("expectedWordsFound"), found);
    // The text itself enters the report only on request; otherwise just the counts do.
    if (options.showSyntheticText) report.insert(QStringLiteral("syntheticFixtureText"), text);
    return report;
}

// Options are taken by value so that they live in the coroutine across its suspensions; the model
// is a reference and must outlive the task.
QCoro::Task<QJsonObject> VoiceAcceptanceRun::record(NotesModel& model, Options options) {
    QJsonObject timings;
    auto mark = steady_clock::now();
    VoiceCaptureModel& voice = model.voice();
    co_await voice.checkModel();
    timings.insert(QStringLiteral("speechModelCheckMs"), static_cast<qint64>(DiagnosticLog::milliseconds(mark)));
    // Restarts the clock so that captureStartMs leaves out the model check.
    mark = steady_clock::now();
    if (!voice.modelReady()) throw Failure(QStringLiteral("Speech model not ready: ") + voice.modelStatus());
    co_await voice.start();
    timings.insert(QStringLiteral("captureStartMs"), static_cast<qint64>(DiagnosticLog::milliseconds(mark)));
    // The outcome of start is read from the phase; a capture still preparing counts as started.
    if (voice.phase() != VoiceCaptureModel::Phase::preparing && voice.phase() != VoiceCaptureModel::Phase::capturing)
        throw Failure(QStringLiteral("Record did not start: ") + voice.status());
    // The one-second delay gives the capture time to get going before the first word is spoken.
    std::optional<QFuture<void>> speaker = speak(options, 1.0);
    co_await QCoro::sleepFor(milliseconds(static_cast<qint64>(options.recordSeconds * 1000)));
    // Speech longer than the recording time extends the recording: with 8 seconds asked for and
    // playback ending at 11, the stop comes after 11, so the end of the text is not cut off.
    if (speaker) co_await *speaker;
    mark = steady_clock::now();
    co_await voice.stop();
    timings.insert(QStringLiteral("stopTranscribeSaveMs"), static_cast<qint64>(DiagnosticLog::milliseconds(mark)));

    LocalNotesStore& store = model.localStore();
    store.open();
    const std::vector<LibraryNote> notes = store.list();
    QJsonObject journal;
    const std::optional<VoiceSession>& session = voice.selected();
    // Without a session, or with an id that is no UUID, the journal stays an empty object in the
    // report.
    if (session && !QUuid::fromString(session->id).isNull())
        journal = journalIntegrity(QDir(store.directory()).filePath(QStringLiteral("VoiceSessions/") + session->id), session->id);
    const std::optional<QString> receipt =
        session && session->noteReceipt ? std::optional<QString>(session->noteReceipt->noteID) : std::nullopt;
    // With no notes, the absence of a receipt counts as a match. Such a run reports
    // receiptMatchesNote true and still fails below, where exactly one note is required.
    const bool receiptMatches = notes.empty() ? !receipt : receipt && *receipt == notes.front().id;
    // The verdict rests on phase, note count and receipt. Expected words, hash match and levels
    // are reported but do not change it, so a driver has to judge those itself.
    const bool ok =
        voice.phase() == VoiceCaptureModel::Phase::saved && notes.size() == 1 && receipt && *receipt == notes.front().id;

    QJsonObject report;
    report.insert(QStringLiteral("result"), ok ? QStringLiteral("ok") : QStringLiteral("failed"));
    report.insert(QStringLiteral("mode"), QStringLiteral("record"));
    report.insert(QStringLiteral("status"), voice.status());
    report.insert(QStringLiteral("savedNotes"), static_cast<qint64>(notes.size()));
    report.insert(QStringLiteral("receiptMatchesNote"), receiptMatches);
    report.insert(QStringLiteral("transcript"), transcriptReport(notes.empty() ? QString() : notes.front().body(), options));
    report.insert(QStringLiteral("journal"), journal);
    report.insert(QStringLiteral("timings"), timings);
    report.insert(QStringLiteral("speakerFed"), options.say.has_value());
    report.insert(QStringLiteral("microphonePermission"), AudioRouteSnapshot::permissionStatus());
    co_return report;
}

QList<LocalSpeechModel> speechCatalogFromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Malformed JSON gives a null document, which is no array, so it ends in the same error.
    if (!document.isArray()) throw LocalSpeechError(LocalSpeechError::Kind::invalidCatalog);
    QList<LocalSpeechModel> models;
    for (const QJsonValue& value : document.array()) {
        // An element that is not an object becomes an empty one and is rejected for its missing
        // bytes.
        const QJsonObject record = value.toObject();
        const QJsonValue bytes = record.value(QStringLiteral("bytes"));
        if (!bytes.isDouble()) throw LocalSpeechError(LocalSpeechError::Kind::invalidCatalog);
        // The values are positional and must follow the field order of LocalSpeechModel. Missing
        // strings become empty and a fractional size such as 12.5 becomes 0; judging those is left
        // to validate.
        models.append({record.value(QStringLiteral("id")).toString(), record.value(QStringLiteral("name")).toString(),
                       record.value(QStringLiteral("detail")).toString(), record.value(QStringLiteral("fileName")).toString(),
                       bytes.toInteger(), record.value(QStringLiteral("sha256")).toString()});
    }
    LocalSpeechModelCatalog::validate(models);
    return models;
}

} // namespace vellora
