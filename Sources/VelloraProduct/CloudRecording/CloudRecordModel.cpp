/*
 * Holds the state of cloud recording and turns it into gates, clients and sentences for display.
 * Work is tied to an operation id kept in m_generation: a reset replaces the id, and current,
 * abandon and failOrAbandon use it to keep older work from changing what newer work shows. Setters
 * and resets write their fields first and then publish one changed signal. Preferences are read
 * and written under a key made from the signed-in account, so they must be loaded before they can
 * be saved.
 */
#include "VelloraProduct/CloudRecording/CloudRecordModel.h"

#include "VelloraCaptureIntegration/NativeVoiceCapture.h"
#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraProduct/CloudRecording/CloudRecordErrors.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/CloudRecording/CloudRecordTalkEngine.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSupport/Utf8.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

const QString signInSentence = u"Sign in to use cloud voice. Recording on this computer stays free."_s;
const QString separator = u" · "_s;

// Only white space and line breaks; read without making a trimmed copy.
bool blank(const QString& text) {
    // Empty text counts as blank too, since all_of holds over no characters; transcriptOf relies
    // on this.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

CloudRecordModel::CloudRecordModel(NotesModel& notes) : CloudRecordModel(notes, Configuration{}) {}

// dir() drops the last part of the store's path, so a store at /data/notes gives
// /data/CloudRecordings.
CloudRecordModel::CloudRecordModel(NotesModel& notes, Configuration configuration)
    : m_notes(notes), m_root(QFileInfo(notes.localStore().directory()).dir().filePath(u"CloudRecordings"_s)) {
    configure(std::move(configuration));
}

void CloudRecordModel::configure(Configuration configuration) {
    // A running recording keeps the configuration it began with. The parts left out are filled in
    // below, so now() needs no test for an empty function.
    if (isBusy()) return;
    m_config = std::move(configuration);
    if (!m_config.microphonePermission) m_config.microphonePermission = &NativeVoiceCapture::requestMicrophoneAccess;
    if (!m_config.now) m_config.now = &QDateTime::currentDateTimeUtc;
    if (!m_config.defaults) m_config.defaults = m_notes.preferences();
    m_talk = m_config.talkEngine ? m_config.talkEngine : CloudRecordTalkEngine::of(m_notes);
}

// Releases what it holds; cancels no task and closes no session (their own
// frames check the model before they touch it).
CloudRecordModel::~CloudRecordModel() = default;

// ---- Fields ---------------------------------------------------------------------

void CloudRecordModel::publish() { Q_EMIT changed(); }

// Phase and status are both in place before the one signal, so a listener never reads a new phase
// beside an old sentence.
void CloudRecordModel::setPhase(Phase phase, const QString& status) {
    m_phase = phase;
    m_status = status;
    publish();
}

void CloudRecordModel::setStatus(const QString& status) {
    m_status = status;
    publish();
}

void CloudRecordModel::setLanguage(const QString& value) {
    if (m_language == value) return;
    m_language = value;
    publish();
}

void CloudRecordModel::setInstructions(const QString& value) {
    if (m_instructions == value) return;
    m_instructions = value;
    publish();
}

QDateTime CloudRecordModel::now() const { return m_config.now(); }

void CloudRecordModel::emitEvidence(const QString& event, const QVariantMap& figures) const {
    // The sink is optional; without one the event is dropped.
    if (m_config.evidenceSink) m_config.evidenceSink(event, figures);
}

// ---- Gates ----------------------------------------------------------------------

bool CloudRecordModel::canOpen() const {
    return !isBusy() && !m_notes.isLocal() && m_notes.session() && !m_notes.busy() && !m_notes.accountBusy()
           && !m_notes.switchingWorkspace() && !m_notes.deletionInFlight();
}

// Asks for a confirmed session, where canOpen is content with one that is merely present.
bool CloudRecordModel::canAct() const { return canOpen() && m_notes.sessionConfirmed(); }

bool CloudRecordModel::canStart() const {
    // The limit counts UTF-8 bytes, not characters, so "é" counts as two, and a text exactly at
    // the limit passes.
    return m_notes.cloudReady() && !m_notes.needsSignIn() && !isBusy() && !m_notes.voice().isBusy()
           && utf8::byteLength(m_instructions) <= maximumInstructionBytes && !m_instructions.contains(QChar(u'\0'))
           && !m_notes.busy() && !m_notes.accountBusy() && !m_notes.switchingWorkspace() && !m_notes.deletionInFlight();
}

bool CloudRecordModel::canRecover() const {
    // Recovery needs a journal and a manifest that is not remote only. A snapshot, when there is
    // one, must still say capturing; having none does not stop it.
    return canOpen() && m_notes.sessionConfirmed() && m_journal && m_selectedManifest && !m_selectedManifest->remoteOnly
           && (!m_snapshot || m_snapshot->session.state == u"capturing");
}

bool CloudRecordModel::notesSaved() const {
    if (m_live && m_live->noteID) return true;
    return m_snapshot && m_snapshot->recordResult && m_snapshot->recordResult->notesSaved();
}

std::optional<QString> CloudRecordModel::runningSessionID() const {
    if (isBusy() && m_liveSession && m_liveSession->session()) return m_liveSession->session()->id;
    return std::nullopt;
}

bool CloudRecordModel::current(const Operation& operation) const {
    // An operation is stale once m_generation holds another id, or once the library is local or
    // signed out. Both resets below replace the id.
    return m_generation == operation && !m_notes.isLocal() && m_notes.session();
}

void CloudRecordModel::abandon(const Operation& operation) {
    // A stale operation must not release a phase that a newer one now holds, and a phase that is
    // not busy has nothing to release.
    if (m_generation != operation || !isBusy()) return;
    setPhase(Phase::ready, readyStatus);
}

void CloudRecordModel::failOrAbandon(const Operation& operation, std::exception_ptr failure) {
    // The failure is shown only while the operation is current. If the session went away but the
    // generation still matches, abandon returns a busy model to ready without an error; under a
    // newer generation nothing changes.
    if (current(operation))
        setPhase(Phase::attention, cloudrecord::sentence(failure));
    else
        abandon(operation);
}

// ---- Clients --------------------------------------------------------------------

std::shared_ptr<const CloudVoiceTransport> CloudRecordModel::transport() const {
    if (m_config.transport) return m_config.transport;
    return std::make_shared<NativeCloudVoiceTransport>();
}

CloudVoiceClient CloudRecordModel::client() const {
    // Checked before the session is dereferenced below. The error carries status 401, the HTTP
    // code for a request that lacks valid sign-in.
    if (m_notes.isLocal() || !m_notes.session()) throw CloudVoiceError(signInSentence, 401);
    return m_notes.service().voice(*m_notes.session(), transport());
}

VoiceCloudClient CloudRecordModel::liveClient() const {
    if (m_notes.isLocal() || !m_notes.session()) throw VoiceCloudFailure::signedOut();
    return m_notes.service().voiceCloud(*m_notes.session(), transport());
}

// ---- Presentation texts -----------------------------------------------------------

QString CloudRecordModel::clockText(double seconds) {
    // Fractions are cut, not rounded, and zero, negative or NaN input gives 00:00. Minutes do not
    // roll over into hours: 3725.9 becomes 3725 and reads 62:05.
    const qint64 whole = seconds > 0 ? static_cast<qint64>(std::trunc(seconds)) : 0;
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

std::optional<QString> CloudRecordModel::holdText(qint64 reservedSeconds, qint64 reservedCredits) {
    if (reservedCredits < 1) return std::nullopt;
    // Rounds up to whole minutes: 60 seconds give 119 / 60 = 1, and 61 give 120 / 60 = 2.
    const qint64 minutes = reservedSeconds > 0 ? (reservedSeconds + 59) / 60 : 0;
    return u"This recording holds up to "_s + QString::number(minutes) + u" minute"_s + (minutes == 1 ? u""_s : u"s"_s) + u" ("_s
           + QString::number(reservedCredits) + u" credit"_s + (reservedCredits == 1 ? u""_s : u"s"_s)
           + u") until it ends; what it does not use is returned."_s;
}

std::optional<QString> CloudRecordModel::holdSummary() const {
    if (!isBusy() || !m_liveSession || !m_liveSession->session()) return std::nullopt;
    return holdText(m_liveSession->session()->reservedSeconds, m_liveSession->session()->reservedCredits);
}

std::optional<QString> CloudRecordModel::historyProblem() const {
    // An unconfirmed account comes before any history message. As long as its check has not failed
    // there is no problem to report, and historyPending answers true instead.
    if (m_notes.accountUnconfirmed()) {
        if (m_notes.accountCheckFailed()) return NotesModel::unconfirmedAccountMessage;
        return std::nullopt;
    }
    if (m_historyMessage.isEmpty()) return std::nullopt;
    return m_historyMessage;
}

bool CloudRecordModel::historyPending() const {
    if (m_loadingHistory) return true;
    return m_notes.accountUnconfirmed() && !m_notes.accountCheckFailed();
}

QString CloudRecordModel::timerText() const { return clockText(m_seconds); }

QString CloudRecordModel::transcript() const {
    // A live recording shows its own turns, even when none is complete and the text is empty; the
    // snapshot serves only when no live one is held.
    if (!m_live && !m_liveSession) {
        if (m_snapshot && m_snapshot->transcript) return m_snapshot->transcript->text;
        return {};
    }
    return transcriptOf(m_liveTurns);
}

QString CloudRecordModel::transcriptOf(const std::vector<Turn>& turns) {
    // Runs on every change of a live recording: the exact length first, then
    // one allocation filled in place, with no append call per turn.
    qsizetype length = 0;
    // Both loops must skip the same turns, since the text starts uninitialized and has exactly
    // this size. Each kept turn after the first adds two line breaks: "Hi" and "Bye" need 2 + 3 +
    // 2 = 7.
    for (const Turn& turn : turns)
        if (turn.completed && !blank(turn.text)) length += turn.text.size() + (length > 0 ? 2 : 0);
    if (length == 0) return QString();
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    for (const Turn& turn : turns) {
        if (!turn.completed || blank(turn.text)) continue;
        // A kept turn is never empty, so the pointer has left the start once one is written; this
        // matches the length > 0 test above.
        if (out != text.constData()) {
            *out++ = u'\n';
            *out++ = u'\n';
        }
        std::copy_n(turn.text.constData(), turn.text.size(), out);
        out += turn.text.size();
    }
    return text;
}

QString CloudRecordModel::provisional() const { return m_liveSession ? m_liveSession->liveText() : QString(); }

QString CloudRecordModel::settlementText(const CloudLiveRecordManifest::Receipt& receipt, bool settling) {
    const QString billed = clockText(double(receipt.billedSeconds.value_or(0))) + u" billed"_s;
    const qint64 credits = receipt.billedCredits.value_or(0);
    const QString creditsText =
        QString::number(credits) + u" credit"_s + (receipt.billedCredits && *receipt.billedCredits == 1 ? u""_s : u"s"_s);
    const QString settlement = receipt.settlement.value_or(QString());
    // Must come before the next test, which would catch closing as well. While settling no figures
    // are shown; afterwards they are given as a lower bound.
    if (receipt.settlement && settlement == u"closing" && settling) return u"Settling the bill…"_s;
    if (receipt.settlement && settlement == u"closing")
        return u"At least "_s + billed + separator + creditsText
               + u" so far · The bill is still being settled; reopen this recording later for the final amount."_s;
    if (receipt.settlement && settlement == u"unpaid")
        return u"Credits ran out during this recording; your balance is 0. "_s + billed + u"; your note was kept."_s;
    if (receipt.settlement && settlement == u"free") return billed + u" · No credits charged"_s;
    if (receipt.settlement && settlement == u"no_usage") return u"No usage was billed"_s;
    if (receipt.settlement && settlement == u"pending") return billed + separator + creditsText + u" are being settled"_s;
    if (receipt.settlement && settlement == u"failed")
        return billed + separator + creditsText + u" · The bill needs Dunmere's attention; nothing more is charged now."_s;
    // Reached with no settlement or one not named above. With 125 seconds, 3 credits and a balance
    // of 40 it reads "02:05 billed · 3 credits · 40 left"; a negative balance shows as 0.
    QString text = billed + separator + creditsText;
    if (receipt.balanceAfter) text += separator + QString::number(std::max<qint64>(*receipt.balanceAfter, 0)) + u" left"_s;
    return text;
}

std::optional<QString> CloudRecordModel::settlementSummary() const {
    if (!m_live || !m_live->receipt) return std::nullopt;
    return settlementText(*m_live->receipt, m_settling);
}

std::optional<QString> CloudRecordModel::creditsWarningFor(qint64 balance, qint64 creditsPerMinute) {
    // creditsPerMinute must be above zero, as it divides here. Only whole minutes count: at 10
    // credits a minute, 100 gives 10 and no warning, 25 gives 2, and 9 gives the sentence for none
    // left.
    const qint64 minutes = std::max<qint64>(balance, 0) / creditsPerMinute;
    if (minutes >= 10) return std::nullopt;
    if (balance < creditsPerMinute) return u"No cloud voice minutes left after this recording."_s;
    return u"About "_s + QString::number(minutes) + u" minute"_s + (minutes == 1 ? u""_s : u"s"_s) + u" of cloud voice left"_s;
}

QStringList CloudRecordModel::keywords(const QStringList& labelNames) {
    QStringList kept;
    for (const QString& name : labelNames) {
        // Only kept names count towards the 100, and they keep their order. A name over 100 UTF-8
        // bytes or with a forbidden character is left out whole, not shortened.
        if (kept.size() == 100) break;
        if (name.isEmpty() || utf8::byteLength(name) > 100) continue;
        if (name.contains(u'<') || name.contains(u'>') || name.contains(u'\r') || name.contains(u'\n')
            || name.contains(QChar(u'\0')))
            continue;
        kept.push_back(name);
    }
    return kept;
}

// ---- Preferences ------------------------------------------------------------------

void CloudRecordModel::loadPreferences() {
    if (isBusy()) return;
    QString prefix;
    try {
        // The key joins the bundle and the account's identity, so preferences are stored per
        // account. An exception caught here leaves the fields as they were.
        prefix = m_notes.service().configuration().bundleID() + u".cloudRecord."_s + client().identity().storageKey();
    } catch (const std::exception&) {
        return;
    }
    // Already loaded for this account: reading again would overwrite edits not yet saved.
    if (m_preferencesKey == prefix) return;
    m_preferencesKey = prefix;
    QString language = defaultLanguage;
    QString instructions = defaultInstructions;
    if (const auto& defaults = m_config.defaults) {
        const QVariant storedLanguage = defaults->value(prefix + u".language"_s);
        // A value that is absent or not a string leaves the default in place, and so does a
        // language outside these three.
        if (storedLanguage.typeId() == QMetaType::QString) {
            const QString value = storedLanguage.toString();
            if (value == u"auto" || value == u"en" || value == u"ro") language = value;
        }
        const QVariant storedInstructions = defaults->value(prefix + u".instructions"_s);
        if (storedInstructions.typeId() == QMetaType::QString) instructions = storedInstructions.toString();
    }
    m_language = language;
    m_instructions = instructions;
    publish();
}

void CloudRecordModel::savePreferences() {
    // No key means nothing was loaded, so there is no account to write under. Instructions over
    // the limit hold back the language as well, and the stored pair stays as it was.
    if (isBusy() || !m_preferencesKey) return;
    if (utf8::byteLength(m_instructions) > maximumInstructionBytes) return;
    if (!m_config.defaults) return;
    m_config.defaults->setValue(*m_preferencesKey + u".language"_s, m_language);
    m_config.defaults->setValue(*m_preferencesKey + u".instructions"_s, m_instructions);
}

// ---- Resets -----------------------------------------------------------------------

void CloudRecordModel::clearWorkspacePresentation() {
    if (isBusy()) return;
    // The fresh generation makes current() false for work begun earlier. That matters because the
    // poll is cancelled here without waiting for its end, unlike in resetSelection.
    m_generation = QUuid::createUuid();
    m_historyGeneration = QUuid::createUuid();
    m_poll.cancel();
    m_poll = {};
    m_journal.reset();
    m_clockTask.cancel();
    m_clockTask = {};
    m_record.reset();
    m_liveSession.reset();
    m_live.reset();
    m_liveTurns.clear();
    m_liveRecords.clear();
    m_creditsWarning.reset();
    m_expiryWarning.reset();
    m_fallbackToLocalAvailable = false;
    m_balance.reset();
    m_creditsPerMinute.reset();
    m_settling = false;
    m_snapshot.reset();
    m_selectedLocalID.reset();
    m_selectedManifest.reset();
    m_localSessions.clear();
    m_remoteSessions.clear();
    m_history.clear();
    m_historyCursor.reset();
    m_hasMoreHistory = false;
    m_loadingHistory = false;
    m_historyMessage.clear();
    m_seconds = 0;
    m_levels.clear();
    // Set directly, not through setPhase, so listeners hear once, after all fields are cleared.
    m_phase = Phase::ready;
    m_status = readyStatus;
    // Without the key, the next loadPreferences reads storage again, even for the same account.
    m_preferencesKey.reset();
    m_language = defaultLanguage;
    m_instructions = defaultInstructions;
    publish();
}

// Clears the selected recording but keeps the session lists, the balance and the preferences, and
// does not touch phase or status. The returned id is the one current() compares.
QCoro::Task<CloudRecordModel::Operation> CloudRecordModel::resetSelection() {
    Self self(this);
    // The handle is moved into this frame, so it outlasts the wait even if the model does not.
    TaskHandle poll = std::move(m_poll);
    poll.cancel();
    const Operation operation = QUuid::createUuid();
    m_generation = operation;
    // The fresh generation is in place, so the ending poll publishes nothing.
    if (poll.isRunning()) co_await poll.finished();
    // The model may be destroyed during the wait, and then no member may be touched.
    if (!self) co_return operation;
    m_journal.reset();
    m_selectedLocalID.reset();
    m_selectedManifest.reset();
    m_snapshot.reset();
    m_history.clear();
    m_historyCursor.reset();
    m_hasMoreHistory = false;
    m_historyMessage.clear();
    m_seconds = 0;
    m_levels.clear();
    m_clockTask.cancel();
    m_clockTask = {};
    m_record.reset();
    m_liveSession.reset();
    m_live.reset();
    m_liveTurns.clear();
    m_expiryWarning.reset();
    m_fallbackToLocalAvailable = false;
    m_settling = false;
    publish();
    co_return operation;
}

} // namespace vellora
