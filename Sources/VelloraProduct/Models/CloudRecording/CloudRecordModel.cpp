/*
 * Holds what the recording tasks share: the configuration, the published state, the account
 * checks, the texts, the options and the resets. A task remembers m_generation when it begins and
 * asks current() after a wait; resetSelection and clearWorkspacePresentation replace that ID,
 * which turns running tasks stale. State changes are followed by publish, so views learn of them
 * through one signal. Questions about what is allowed go to CloudRecordStateRules with the state
 * and an account reading taken at that moment.
 */
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"

#include "VelloraCaptureIntegration/NativeVoiceCapture.h"
#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordErrors.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordStateRules.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordTalkEngine.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSupport/Utf8.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

const QString separator = u" · "_s;

} // namespace

CloudRecordModel::CloudRecordModel(VoiceContext& context, Configuration configuration)
    : CloudRecordModel(context, context.voiceWork(), std::move(configuration)) {}

// The recordings folder lies beside the notes store: a store in /data/Notes gives
// /data/CloudRecordings.
CloudRecordModel::CloudRecordModel(VoiceContext& context, VoiceWork& siblings, Configuration configuration)
    : m_context(context), m_work(siblings),
      m_root(QFileInfo(context.localStore().directory()).dir().filePath(u"CloudRecordings"_s)) {
    configure(std::move(configuration));
}

// Ignored while busy, so a running recording keeps the clock and transport it began with. Missing
// parts are filled in here, which lets now() call its function without a test.
void CloudRecordModel::configure(Configuration configuration) {
    if (isBusy()) return;
    m_config = std::move(configuration);
    if (!m_config.microphonePermission) m_config.microphonePermission = &NativeVoiceCapture::requestMicrophoneAccess;
    if (!m_config.now) m_config.now = &QDateTime::currentDateTimeUtc;
    if (!m_config.defaults) m_config.defaults = m_context.preferences();
    m_talk = m_config.talkEngine ? m_config.talkEngine : CloudRecordTalkEngine::of(m_context, m_work);
}

// Releases what it holds; cancels no task and closes no session (their own
// frames check the model before they touch it).
CloudRecordModel::~CloudRecordModel() = default;

// ---- Fields ---------------------------------------------------------------------

void CloudRecordModel::publish() { Q_EMIT changed(); }

// Sets both values before the one signal, so no listener sees a new phase beside the old sentence.
void CloudRecordModel::setPhase(Phase phase, const QString& status) {
    m_state.phase = phase;
    m_state.status = status;
    publish();
}

void CloudRecordModel::setStatus(const QString& status) {
    m_state.status = status;
    publish();
}

void CloudRecordModel::setLanguage(const QString& value) {
    // An unchanged value sends no signal, so a view that writes back what it has just read does
    // not start a loop.
    if (m_state.language == value) return;
    m_state.language = value;
    publish();
}

void CloudRecordModel::setInstructions(const QString& value) {
    if (m_state.instructions == value) return;
    m_state.instructions = value;
    publish();
}

QDateTime CloudRecordModel::now() const { return m_config.now(); }

void CloudRecordModel::emitEvidence(const QString& event, const QVariantMap& figures) const {
    // Evidence is optional; without a sink the figures are dropped.
    if (m_config.evidenceSink) m_config.evidenceSink(event, figures);
}

// ---- Gates ----------------------------------------------------------------------

CloudRecordModel::Account CloudRecordModel::account() const {
    Account a;
    a.local = m_context.isLocal();
    a.signedIn = m_context.session().has_value();
    a.sessionConfirmed = m_context.sessionConfirmed();
    a.needsSignIn = m_context.needsSignIn();
    a.accountUnconfirmed = m_context.accountUnconfirmed();
    a.accountCheckFailed = m_context.accountCheckFailed();
    a.libraryWorkRuns = m_context.libraryWorkRuns();
    a.voiceBusy = m_work.voice().isBusy();
    return a;
}

bool CloudRecordModel::canOpen() const { return CloudRecordStateRules::canOpen(m_state, account()); }

bool CloudRecordModel::canAct() const { return CloudRecordStateRules::canAct(m_state, account()); }

bool CloudRecordModel::canStart() const { return CloudRecordStateRules::canStart(m_state, account()); }

bool CloudRecordModel::canRecover() const { return CloudRecordStateRules::canRecover(m_state, account(), m_journal != nullptr); }

bool CloudRecordModel::notesSaved() const { return CloudRecordStateRules::notesSaved(m_state); }

std::optional<QString> CloudRecordModel::runningSessionID() const {
    return CloudRecordStateRules::runningSessionID(m_state, runningSession());
}

std::optional<VoiceCloudSession> CloudRecordModel::runningSession() const {
    if (!m_liveSession) return std::nullopt;
    return m_liveSession->session();
}

// Both halves are needed: a sign-out need not change the generation, yet a task must not present
// its result afterwards.
bool CloudRecordModel::current(const Operation& operation) const { return m_generation == operation && m_context.signedIn(); }

// Returns a busy model to ready when its operation may no longer present a result, for instance
// after a sign-out. With a newer generation it does nothing, because the phase then belongs to
// that operation.
void CloudRecordModel::abandon(const Operation& operation) {
    if (m_generation != operation || !isBusy()) return;
    setPhase(Phase::ready, readyStatus);
}

// The error is shown only to the operation's own audience; a stale one ends quietly through
// abandon.
void CloudRecordModel::failOrAbandon(const Operation& operation, std::exception_ptr failure) {
    if (current(operation))
        setPhase(Phase::attention, cloudrecord::sentence(failure));
    else
        abandon(operation);
}

// ---- Clients --------------------------------------------------------------------

std::shared_ptr<const CloudVoiceTransport> CloudRecordModel::transport() const {
    // A configured transport is shared by the clients. Otherwise a new native one is made at each
    // call and lives as long as its client needs it.
    if (m_config.transport) return m_config.transport;
    return std::make_shared<NativeCloudVoiceTransport>();
}

CloudVoiceClient CloudRecordModel::client() const { return m_context.recordClient(transport()); }

VoiceCloudClient CloudRecordModel::liveClient() const { return m_context.realtimeClient(transport()); }

// ---- Presentation texts -----------------------------------------------------------

QString CloudRecordModel::clockText(double seconds) {
    // Fractions are cut, not rounded: 125.9 gives "02:05". Zero, negative values and NaN give
    // "00:00". Minutes do not turn into hours, so 3,725 gives "62:05".
    const qint64 whole = seconds > 0 ? static_cast<qint64>(std::trunc(seconds)) : 0;
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

std::optional<QString> CloudRecordModel::holdText(qint64 reservedSeconds, qint64 reservedCredits) {
    // Without a held credit there is nothing to announce.
    if (reservedCredits < 1) return std::nullopt;
    // Rounds up to whole minutes: 60 seconds give 119 / 60 = 1 and 61 give 120 / 60 = 2.
    const qint64 minutes = reservedSeconds > 0 ? (reservedSeconds + 59) / 60 : 0;
    return u"This recording holds up to "_s + QString::number(minutes) + u" minute"_s + (minutes == 1 ? u""_s : u"s"_s) + u" ("_s
           + QString::number(reservedCredits) + u" credit"_s + (reservedCredits == 1 ? u""_s : u"s"_s)
           + u") until it ends; what it does not use is returned."_s;
}

std::optional<QString> CloudRecordModel::holdSummary() const {
    return CloudRecordStateRules::holdSummary(m_state, runningSession());
}

std::optional<QString> CloudRecordModel::historyProblem() const {
    return CloudRecordStateRules::historyProblem(m_state, account());
}

bool CloudRecordModel::historyPending() const { return CloudRecordStateRules::historyPending(m_state, account()); }

QString CloudRecordModel::timerText() const { return CloudRecordStateRules::timerText(m_state); }

QString CloudRecordModel::transcript() const { return CloudRecordStateRules::transcript(m_state, m_liveSession != nullptr); }

QString CloudRecordModel::transcriptOf(const std::vector<Turn>& turns) { return CloudTranscriptText::join(turns); }

// Text of the running session that is still open to change; empty once finishLive has dropped the
// session.
QString CloudRecordModel::provisional() const { return m_liveSession ? m_liveSession->liveText() : QString(); }

// Chooses the sentence by the settlement, from the special cases down to the plain bill. The
// settling flag says whether a task is still waiting for the final amount, which the receipt alone
// cannot tell.
QString CloudRecordModel::settlementText(const CloudLiveRecordManifest::Receipt& receipt, bool settling) {
    // A missing figure reads as "00:00 billed" or "0 credits".
    const QString billed = clockText(double(receipt.billedSeconds.value_or(0))) + u" billed"_s;
    const qint64 credits = receipt.billedCredits.value_or(0);
    const QString creditsText =
        QString::number(credits) + u" credit"_s + (receipt.billedCredits && *receipt.billedCredits == 1 ? u""_s : u"s"_s);
    const QString settlement = receipt.settlement.value_or(QString());
    if (receipt.settlement && settlement == u"closing" && settling) return u"Settling the bill…"_s;
    // The same "closing" receipt with nobody waiting for it: the amounts known so far are a
    // minimum, so the text says "At least".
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
    // Reached without a settlement or with one not named above. 125 seconds, 3 credits and a
    // balance of 40 give "02:05 billed · 3 credits · 40 left".
    QString text = billed + separator + creditsText;
    // A negative balance is shown as 0, and an unknown one leaves this part out.
    if (receipt.balanceAfter) text += separator + QString::number(std::max<qint64>(*receipt.balanceAfter, 0)) + u" left"_s;
    return text;
}

std::optional<QString> CloudRecordModel::settlementSummary() const { return CloudRecordStateRules::settlementSummary(m_state); }

// Whole minutes the balance still pays for; creditsPerMinute is the divisor and must be above 0.
// At 3 credits a minute, 30 credits give 10 and no warning, 25 give 8 and "About 8 minutes", and 2
// give the sentence that none are left. A negative balance counts as 0.
std::optional<QString> CloudRecordModel::creditsWarningFor(qint64 balance, qint64 creditsPerMinute) {
    const qint64 minutes = std::max<qint64>(balance, 0) / creditsPerMinute;
    if (minutes >= 10) return std::nullopt;
    if (balance < creditsPerMinute) return u"No cloud voice minutes left after this recording."_s;
    return u"About "_s + QString::number(minutes) + u" minute"_s + (minutes == 1 ? u""_s : u"s"_s) + u" of cloud voice left"_s;
}

// Keeps the order of the labels and stops at 100 kept names; skipped ones do not count. A name
// that does not fit is left out whole, since a cut one would be a different word.
QStringList CloudRecordModel::keywords(const QStringList& labelNames) {
    QStringList kept;
    for (const QString& name : labelNames) {
        if (kept.size() == 100) break;
        // The limit counts UTF-8 bytes, not characters: 60 letters of two bytes each make 120 and
        // are skipped.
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
        prefix = m_context.service().configuration().bundleID() + u".cloudRecord."_s + client().identity().storageKey();
    } catch (const std::exception&) {
        // Without a client there is no account to read options for, so the present ones stay.
        return;
    }
    // The options of this account are already loaded. refreshHistory calls this at each run, and
    // reading again would overwrite edits not saved yet.
    if (m_preferencesKey == prefix) return;
    m_preferencesKey = prefix;
    // Starts from the defaults and not from the present state, so the options of one account do
    // not pass to the next.
    QString language = defaultLanguage;
    QString instructions = defaultInstructions;
    if (const auto& defaults = m_config.defaults) {
        const QVariant storedLanguage = defaults->value(prefix + u".language"_s);
        if (storedLanguage.typeId() == QMetaType::QString) {
            const QString value = storedLanguage.toString();
            // An unknown stored language falls back to the default.
            if (value == u"auto" || value == u"en" || value == u"ro") language = value;
        }
        const QVariant storedInstructions = defaults->value(prefix + u".instructions"_s);
        if (storedInstructions.typeId() == QMetaType::QString) instructions = storedInstructions.toString();
    }
    m_state.language = language;
    m_state.instructions = instructions;
    publish();
}

void CloudRecordModel::savePreferences() {
    // The key comes from loadPreferences; before that has succeeded there is no account to store
    // the options under.
    if (isBusy() || !m_preferencesKey) return;
    // Instructions over the limit stop the whole save, the language included, so the stored pair
    // stays as it was.
    if (utf8::byteLength(m_state.instructions) > maximumInstructionBytes) return;
    if (!m_config.defaults) return;
    m_config.defaults->setValue(*m_preferencesKey + u".language"_s, m_state.language);
    m_config.defaults->setValue(*m_preferencesKey + u".instructions"_s, m_state.instructions);
}

// ---- Resets -----------------------------------------------------------------------

void CloudRecordModel::clearWorkspacePresentation() {
    // Does nothing while busy, so a running recording does not lose its session and record from
    // under it.
    if (isBusy()) return;
    // Replaces both IDs, so list loads and recording tasks still waiting find themselves stale and
    // do not fill the cleared state again.
    m_generation = QUuid::createUuid();
    m_historyGeneration = QUuid::createUuid();
    m_poll.cancel();
    m_poll = {};
    m_journal.reset();
    m_clockTask.cancel();
    m_clockTask = {};
    m_record.reset();
    m_liveSession.reset();
    m_historyCursor.reset();
    // Forgetting the key makes the next loadPreferences read the stored options, which the reset
    // of the state below has removed from view.
    m_preferencesKey.reset();
    // Every published field, the options included, back to its first value.
    m_state = State{};
    publish();
}

// Clears the selected recording and returns the generation under which the caller goes on. Unlike
// clearWorkspacePresentation it keeps the options, the lists of recordings and the balance, and it
// leaves the phase to the caller.
QCoro::Task<CloudRecordModel::Operation> CloudRecordModel::resetSelection() {
    Self self(this);
    // Moved into this frame, so the handle stays valid during the wait even if the model is
    // destroyed.
    TaskHandle poll = std::move(m_poll);
    poll.cancel();
    const Operation operation = QUuid::createUuid();
    m_generation = operation;
    // The fresh generation is in place, so the ending poll publishes nothing.
    if (poll.isRunning()) co_await poll.finished();
    // The caller gets an ID even when the model is gone, so it has to check the model itself
    // before using it.
    if (!self) co_return operation;
    m_journal.reset();
    m_state.selectedLocalID.reset();
    m_state.selectedManifest.reset();
    m_state.snapshot.reset();
    m_state.history.clear();
    m_historyCursor.reset();
    m_state.hasMoreHistory = false;
    m_state.historyMessage.clear();
    m_state.seconds = 0;
    m_state.levels.clear();
    m_clockTask.cancel();
    m_clockTask = {};
    m_record.reset();
    m_liveSession.reset();
    m_state.live.reset();
    m_state.liveTranscript.clear();
    m_state.expiryWarning.reset();
    m_state.fallbackToLocalAvailable = false;
    m_state.settling = false;
    publish();
    co_return operation;
}

} // namespace vellora
