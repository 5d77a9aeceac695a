/*
 * Holds the state of a Cloud Talk conversation and the parts of its engine around the live
 * connection: start gates, presentation, preferences, availability checks, the recovery sweep, and
 * the host calls for tool relay and Undo. Changes are made in m_state and shown by publish, while
 * questions about time and credits go to CloudTalkRules with a snapshot of that state. Work that
 * suspends can outlive the conversation it began in, so run ids, generations and QPointers decide
 * whether its result still counts. Configuration, preference loading and resets are ignored while
 * a conversation is busy.
 */
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkToolRelay.h"

#include "VelloraProduct/Models/Talk/CloudTalkLog.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkLog.h"
#include "VelloraProduct/Models/Talk/CloudTalkRelay.h"
#include "VelloraProduct/Models/Talk/CloudTalkRules.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"
#include "VelloraProduct/Models/Talk/TalkGraphemes.h"
#include "VelloraProduct/Models/Talk/TalkTranscriptText.h"

#include "VelloraCaptureIntegration/NativeVoiceCapture.h"
#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraSupport/Sha256.h"

#include <QPointer>
#include <unicode/uchar.h>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {
// Starting value for m_nextRenewalAttempt, earlier than any time the clock will give.
QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }
} // namespace

CloudTalkModel::CloudTalkModel(VoiceContext& context, VoiceWork& siblings) : m_context(context), m_work(siblings) {
    // Both constructors go through configure, which fills in the clock, sleeper, relay and sweep
    // that the caller left out.
    configure(Options());
    m_nextRenewalAttempt = distantPast();
}

CloudTalkModel::CloudTalkModel(VoiceContext& context, Options options) : m_context(context), m_work(context.voiceWork()) {
    configure(std::move(options));
    m_nextRenewalAttempt = distantPast();
}

CloudTalkModel::~CloudTalkModel() {
    // Everything that waits is stopped while the fields it may read still exist.
    m_lifetime.request_stop();
    m_clockTask.cancel();
    m_renewalTask.cancel();
    m_interruptionTask.cancel();
    m_continuationTask.cancel();
    m_closeTimer.cancel();
    // Waits still suspended end with "no answer", so that no frame is left behind.
    if (m_startWaiter) std::exchange(m_startWaiter, {})->resume(false);
    if (m_muteWaiter) std::exchange(m_muteWaiter, {})->resume(false);
    if (m_closeWaiter) std::exchange(m_closeWaiter, {})->resume(std::nullopt);
    if (m_events) m_events->finish();
}

// Replaces all options at once and fills the gaps with defaults. A running conversation keeps its
// options, because the call does nothing while busy.
void CloudTalkModel::configure(Options options) {
    if (isBusy()) return;
    if (!options.microphonePermission) options.microphonePermission = &NativeVoiceCapture::requestMicrophoneAccess;
    if (!options.now) options.now = [] { return QDateTime::currentDateTimeUtc(); };
    // The sleeper must be set before the retries below copy it, or the relay and Undo would
    // receive an empty function.
    if (!options.sleep) options.sleep = continuousSleeper();
    // The assistant's calls and the user's Undo share the relay's retry budgets.
    TalkRelayRetries retries;
    retries.transitDelays = options.relayRetryDelays;
    retries.inProgressRetries = options.relayInProgressRetries;
    retries.sleep = options.sleep;
    // The relay takes a copy of the retries here, before they are moved into m_undo further down.
    // Swapping the two steps would hand the relay a moved-from value.
    if (!options.relay) options.relay = std::make_shared<CloudTalkToolRelay>(retries);
    if (!options.sweep)
        options.sweep = [engine = QPointer(this)](VoiceContext& context, QString tenantID, QString userID) {
            return recoverySweep(engine, context, std::move(tenantID), std::move(userID));
        };
    m_undo = TalkUndo(std::move(retries));
    // The clock is copied before options is moved on the next line.
    m_now = options.now;
    m_options = std::move(options);
}

bool CloudTalkModel::isBusy() const noexcept { return CloudTalkRules::isBusy(m_state.phase); }

bool CloudTalkModel::isRunning() const noexcept { return CloudTalkRules::isRunning(m_state.phase); }

void CloudTalkModel::setStatus(const QString& status) {
    m_state.status = status;
    publish();
}

QCoro::Task<> CloudTalkModel::sleep(double seconds, std::stop_token stop) const {
    // The copy lives in the coroutine frame, so the function being awaited stays alive even if
    // configure replaces m_options during the wait.
    Sleeper sleeper = m_options.sleep;
    co_await sleeper(seconds, std::move(stop));
}

void CloudTalkModel::setLanguage(const QString& language) {
    m_state.language = language;
    publish();
}

void CloudTalkModel::setInstructions(const QString& instructions) {
    m_state.instructions = instructions;
    publish();
}

void CloudTalkModel::setAutoStopSeconds(qint64 seconds) {
    m_state.autoStopSeconds = seconds;
    publish();
}

// --- Gates -----------------------------------------------------------------

std::optional<QString> CloudTalkModel::startBlocker() const {
    // Gives the sentence that explains why Talk cannot start, or nullopt when it can. Account and
    // service state come first, and the local checks run only once the service is ready.
    const TalkAvailability availability = m_context.talkAvailability();
    switch (availability.state()) {
    case TalkAvailability::State::checking:
        // While the state is still "checking", the sentence from a failed check is more useful
        // than the general waiting message, so it wins.
        if (m_state.availabilityProblem) return m_state.availabilityProblem;
        return availability.message();
    case TalkAvailability::State::ready:
        return localBlocker();
    default:
        return availability.message();
    }
}

namespace {
bool isAutoStopChoice(qint64 seconds) {
    const auto& choices = VoiceCloudSessionPolicy::choices();
    return std::find(choices.begin(), choices.end(), seconds) != choices.end();
}
const QString preferencesTooLong = QStringLiteral("Shorten your agent preferences to 4,000 characters before starting.");
constexpr qsizetype maximumInstructionBytes = 4000;
} // namespace

// Returns the first obstacle found, so the order of the tests decides which sentence the user sees
// when several apply. Nothing is changed here, and the test can be repeated at any time.
std::optional<QString> CloudTalkModel::localBlocker() const {
    if (isBusy()) return QStringLiteral("Finish the current conversation before starting another.");
    if (m_work.voice().isRecordingBusy() || m_work.cloudRecordBusy())
        return QStringLiteral("Finish the current recording before starting Talk.");
    if (m_context.libraryWorkRuns()) return QStringLiteral("Wait for the current library request to finish.");
    if (m_context.accountUnconfirmed()) return VoiceContext::unconfirmedAccountMessage;
    // The length is measured after UTF-8 encoding: 2,000 two-byte letters fill the limit exactly
    // and still pass, one more is refused. Text with a NUL character is refused at any length.
    if (m_state.instructions.toUtf8().size() > maximumInstructionBytes || m_state.instructions.contains(QChar(0)))
        return preferencesTooLong;
    if (!isAutoStopChoice(m_state.autoStopSeconds))
        return QStringLiteral("Choose a valid Talk auto-stop setting before starting.");
    if (!m_peerFactory) return QStringLiteral("This build of Vellora cannot run Talk: the cloud voice engine is missing.");
    return std::nullopt;
}

// --- Helpers -----------------------------------------------------------------

QString CloudTalkModel::clock(double seconds) {
    // Fractions are cut off and NaN or infinity counts as 0, since converting those to an integer
    // is undefined. Minutes do not roll over into hours: 75.9 gives "01:15" and 3661 gives
    // "61:01".
    const qint64 whole = std::isfinite(seconds) ? qint64(std::trunc(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QChar(u'0')).arg(whole % 60, 2, 10, QChar(u'0'));
}

std::vector<CloudTalkModel::Entry> CloudTalkModel::timeline(const std::vector<Line>& lines, const std::vector<Change>& changes) {
    // The sort key is the line id, then 0 for a line or 1 for a change, then the place in the
    // source list. The last part keeps several changes behind one line in their given order.
    struct Keyed {
        qint64 first;
        int second;
        size_t position;
        Entry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(lines.size() + changes.size());
    for (size_t i = 0; i < lines.size(); ++i) keyed.push_back({lines[i].id, 0, i, Entry{lines[i]}});
    for (size_t i = 0; i < changes.size(); ++i)
        keyed.push_back(
            {changes[i].after ? qint64(*changes[i].after) : std::numeric_limits<qint64>::max(), 1, i, Entry{changes[i]}});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.first, a.second, a.position) < std::tie(b.first, b.second, b.position);
    });
    std::vector<Entry> entries;
    entries.reserve(keyed.size());
    for (Keyed& k : keyed) entries.push_back(std::move(k.entry));
    return entries;
}

namespace {
// Neither a break nor made only of White_Space scalars.
bool isBreakOrSpace(QStringView character) {
    // True for a break, or for a character whose scalars all have the White_Space property. The
    // final test keeps an empty view from passing just because the loop found nothing against it.
    if (TalkTranscriptText::isBreak(character)) return true;
    for (const char32_t scalar : character.toUcs4())
        if (!u_hasBinaryProperty(UChar32(scalar), UCHAR_WHITE_SPACE)) return false;
    return !character.isEmpty();
}
} // namespace

// Decides whether new text should begin below the changes shown under the last line instead of
// continuing that line. It needs at least one such change and some text. Then either the last line
// ended a sentence and the text starts afresh, or the text opens with a break or space and no
// change is still running.
bool CloudTalkModel::startsBelowActivity(const Line& last, const QString& text, const std::vector<Change>& changes) {
    std::vector<const Change*> shown;
    for (const Change& change : changes)
        if (change.after == last.id) shown.push_back(&change);
    if (shown.empty() || text.isEmpty()) return false;
    const std::vector<QStringView> characters = TalkGraphemes::all(last.text);
    // Searches from the end, so that trailing spaces and breaks do not hide the sentence mark:
    // "Done. " is judged by its full stop.
    const auto lastVisible =
        std::find_if(characters.rbegin(), characters.rend(), [](QStringView c) { return !isBreakOrSpace(c); });
    static const QString sentenceMarks = QStringLiteral(".!?\u2026:;\u3002\uff01\uff1f\uff0e");
    // The size is checked because front() reads only one UTF-16 unit. A mark that carries a
    // combining character is longer and does not count as a sentence end.
    if (lastVisible != characters.rend() && lastVisible->size() == 1 && sentenceMarks.contains(lastVisible->front())
        && TalkTranscriptText::startsAfresh(text))
        return true;
    TalkGraphemes first(text);
    if (!isBreakOrSpace(first.next())) return false;
    // A leading space alone is weak evidence, so a change that is still running keeps the text on
    // the old line. The sentence rule above does not have this condition.
    return std::none_of(shown.begin(), shown.end(), [](const Change* c) { return c->state == Change::State::running; });
}

// Maps the close reason to what the user is told. A missing reason equals none of these texts, so
// it ends in the dropped-connection sentence, as does any reason not listed.
CloudTalkModel::Outcome CloudTalkModel::outcome(const std::optional<QString>& reason) {
    if (reason == u"expired")
        return Outcome::ended(QStringLiteral("This conversation reached its time limit. Start a new one to continue."));
    if (reason == u"close_requested") return Outcome::ended();
    if (reason == u"content") return Outcome::failed(QStringLiteral("The voice service ended this conversation."));
    if (reason == u"remote_hangup") return Outcome::failed(QStringLiteral("The voice service ended the conversation."));
    return Outcome::failed(
        QStringLiteral("The connection to the voice service dropped, so the conversation ended. Your notes were kept."));
}

// Builds an id that is the same each time for the same transport and call, whatever the letter
// case of the transport id. The same provider call id on two transports gives two different
// results. Hashing also gives the second part a fixed length and plain hex characters.
QString CloudTalkModel::qualifiedCallID(const QString& transportID, const QString& providerCallID) {
    Sha256 digest;
    digest.add(providerCallID.toUtf8());
    return transportID.toLower() + u'-' + digest.peekHex();
}

CloudTalkModel::Outcome CloudTalkModel::remoteCloseOutcome(const std::optional<QString>& reason) const {
    return CloudTalkRules::remoteCloseOutcome(billReadings(), reason, now());
}

CloudTalkModel::Outcome CloudTalkModel::timeLimitOutcome() const {
    return CloudTalkRules::timeLimitOutcome(billReadings(), now());
}

bool CloudTalkModel::canContinueTransport() const {
    // A stop request rules out continuing, whatever time or credits the rules would still allow.
    return !m_stopRequested && CloudTalkRules::canContinueTransport(billReadings(), now());
}

// --- Presentation --------------------------------------------------------------

CloudTalkReadings CloudTalkModel::billReadings() const {
    // Builds the snapshot that the rules work on: the whole public state, plus the hold version,
    // receipts, balance and continuation flag that are kept outside it or derived. Availability
    // and the start blocker are left unset, and readings() adds them.
    CloudTalkReadings r;
    // Copies all State fields in one step, so a field added to State reaches the rules without a
    // change here.
    static_cast<State&>(r) = m_state;
    if (m_context.billing()) r.accountBalance = m_context.billing()->credits.balance;
    r.holdVersion = m_holdVersion;
    r.completedReceipts = m_completedReceipts;
    r.hasPendingContinuation = m_state.pendingContinuation.has_value();
    return r;
}

CloudTalkReadings CloudTalkModel::readings() const {
    CloudTalkReadings r = billReadings();
    r.availability = m_context.talkAvailability().state();
    r.startBlocker = startBlocker();
    return r;
}

// This getter and those after it take a new snapshot on each call. Nothing is cached, so the
// answers follow m_state without any invalidation.
std::optional<qint64> CloudTalkModel::minutesLeft() const { return CloudTalkRules::minutesLeft(billReadings()); }

std::optional<QDateTime> CloudTalkModel::conversationEnd() const { return CloudTalkRules::conversationEnd(billReadings()); }

qint64 CloudTalkModel::heldSeconds(const VoiceCloudSession& session) const {
    return CloudTalkRules::heldSeconds(billReadings(), session);
}

bool CloudTalkModel::endMoved() const { return CloudTalkRules::endMoved(billReadings()); }

std::optional<QString> CloudTalkModel::holdSummary() const { return CloudTalkRules::holdSummary(billReadings()); }

std::optional<QString> CloudTalkModel::creditsWarning() const { return CloudTalkRules::creditsWarning(billReadings()); }

std::optional<QString> CloudTalkModel::settlementSummary() const { return CloudTalkRules::settlementSummary(billReadings()); }

bool CloudTalkModel::receiptIsSettling() const { return CloudTalkRules::receiptIsSettling(billReadings()); }

std::optional<QString> CloudTalkModel::pendingReceipt() const { return CloudTalkRules::pendingReceipt(billReadings()); }

// --- Preferences and reset ----------------------------------------------------

void CloudTalkModel::loadPreferences() {
    if (isBusy()) return;
    const auto& account = m_context.session();
    // Preferences given through the options take precedence over those of the context, here and in
    // savePreferences.
    const std::shared_ptr<UserDefaults> defaults = m_options.preferences ? m_options.preferences : m_context.preferences();
    if (!account || !defaults) return;
    // Tenant and user are both part of the key, so each account in each workspace keeps its own
    // settings.
    const QString prefix =
        m_context.service().configuration().bundleID() + u".cloudTalk." + account->tenant.id + u'.' + account->user.id;
    // The same account is loaded only once. Without this check a repeated call would overwrite
    // edits that have not been saved yet.
    if (prefix == m_preferencesKey) return;
    m_preferencesKey = prefix;
    const QVariant language = defaults->value(prefix + u".language");
    // The stored type is checked first, so a value that is not a string becomes "auto" instead of
    // being converted. The next test then drops any language other than auto, en and ro.
    m_state.language = language.typeId() == QMetaType::QString ? language.toString() : QStringLiteral("auto");
    if (m_state.language != u"auto" && m_state.language != u"en" && m_state.language != u"ro")
        m_state.language = QStringLiteral("auto");
    const QVariant instructions = defaults->value(prefix + u".instructions");
    m_state.instructions = instructions.typeId() == QMetaType::QString ? instructions.toString() : QString();
    const QVariant autoStop = defaults->value(prefix + u".autoStopSeconds");
    // Only a stored integer is accepted. Anything else, and any number that is not among the
    // policy's choices, ends as 1800 seconds, that is 30 minutes.
    const bool integer = autoStop.typeId() == QMetaType::LongLong || autoStop.typeId() == QMetaType::Int;
    m_state.autoStopSeconds = integer ? autoStop.toLongLong() : 1800;
    if (!isAutoStopChoice(m_state.autoStopSeconds)) m_state.autoStopSeconds = 1800;
    publish();
}

void CloudTalkModel::savePreferences() {
    // Without a key no preferences have been loaded for an account, so there is no place to save
    // to.
    if (isBusy() || !m_preferencesKey) return;
    const std::shared_ptr<UserDefaults> defaults = m_options.preferences ? m_options.preferences : m_context.preferences();
    if (!defaults) return;
    // Instructions that are too long stop the whole save, so the language is not written either.
    if (m_state.instructions.toUtf8().size() > maximumInstructionBytes) return;
    defaults->setValue(*m_preferencesKey + u".language", m_state.language);
    defaults->setValue(*m_preferencesKey + u".instructions", m_state.instructions);
    // An invalid auto-stop value skips only its own key, because language and instructions have
    // been written by now.
    if (!isAutoStopChoice(m_state.autoStopSeconds)) return;
    // Stored as qlonglong, one of the two types that loadPreferences accepts.
    defaults->setValue(*m_preferencesKey + u".autoStopSeconds", QVariant::fromValue<qlonglong>(m_state.autoStopSeconds));
}

// Resets everything that belongs to the account, in contrast to newConversation, which keeps
// availability, balance and preferences.
void CloudTalkModel::clearWorkspacePresentation() {
    if (isBusy()) return;
    m_runID = QUuid::createUuid();
    m_relayChain.reset();
    // A check that is still waiting compares this value after its await and then drops its result.
    // Forgetting the task as well lets the next refresh start its own check instead of joining the
    // old one.
    m_availabilityGeneration = QUuid::createUuid();
    m_availabilityCheck.reset();
    resetPresentation();
    m_state.cloudVoiceEnabled.reset();
    m_state.serviceAvailability.reset();
    m_state.availabilityProblem.reset();
    m_state.checkingAvailability = false;
    m_state.balance.reset();
    m_state.creditsPerMinute.reset();
    // Clearing the key makes the next loadPreferences read the stored values again, even for the
    // same account.
    m_preferencesKey.reset();
    m_state.language = QStringLiteral("auto");
    m_state.instructions.clear();
    m_state.autoStopSeconds = 1800;
    publish();
}

void CloudTalkModel::newConversation() {
    if (isBusy()) return;
    // Tool calls of the earlier conversation carry the old run id and fail isCurrent from here on.
    m_runID = QUuid::createUuid();
    resetPresentation();
}

// Returns all fields of a conversation to their idle values. It does not test isBusy itself, so
// callers must do that first. A field added for a conversation also has to be reset here, or its
// value carries over into the next one.
void CloudTalkModel::resetPresentation() {
    m_continuationTask.cancel();
    m_continuationTask = {};
    m_state.pendingContinuation.reset();
    m_logicalStartedAt.reset();
    m_completedReceipts.clear();
    m_state.continuationNotice.reset();
    m_closingForContinuation = false;
    m_pendingRenewalTarget.reset();
    m_startLatch.reset();
    m_state.lines.clear();
    m_state.changes.clear();
    m_state.receipt.reset();
    m_state.session.reset();
    m_state.began = false;
    m_state.refusedForCredits = false;
    m_state.seconds = 0;
    m_state.providerSeconds.reset();
    m_state.level = 0;
    m_state.awaitingFinalBill = false;
    m_state.holdCredits.reset();
    m_state.endsAt.reset();
    m_state.billedCreditsIfClosedNow.reset();
    m_holdVersion.reset();
    m_state.renewalProblem.reset();
    // The delay left by an earlier renewal attempt must not hold back the next conversation.
    m_nextRenewalAttempt = distantPast();
    m_renewalTask.cancel();
    m_renewalTask = {};
    m_state.muted = false;
    m_state.changingMute = false;
    m_muteChange.reset();
    m_muteLatch.reset();
    m_state.expiryWarning.reset();
    m_startedAt.reset();
    // Line numbering restarts with the emptied list. The history mark below refers to the same
    // conversation and goes back to 0 with it.
    m_lineSequence = 0;
    m_state.pendingOutputs = 0;
    m_state.reconnecting = false;
    m_closeLatch.reset();
    m_frozenHistoryThrough = 0;
    m_state.phase = Phase::idle;
    m_state.status = readyStatus;
    // A single publish at the end lets observers see the finished reset and none of the steps
    // between.
    publish();
}

VoiceCloudClient CloudTalkModel::client() const {
    std::shared_ptr<const CloudVoiceTransport> transport = m_options.transport;
    // Without a configured transport, each call creates a new native one and hands it to the
    // client.
    if (!transport) transport = std::make_shared<NativeCloudVoiceTransport>();
    return m_context.realtimeClient(std::move(transport));
}

// --- Availability ----------------------------------------------------------------

QCoro::Task<> CloudTalkModel::refreshAvailability(bool force) {
    if (!m_context.signedIn()) co_return;
    // Callers that arrive during a check wait for it instead of sending a second request. This
    // holds for a forced refresh too.
    if (m_availabilityCheck) {
        const SharedTask<bool> running = *m_availabilityCheck;
        co_await running.result();
        co_return;
    }
    // Any known answer is enough here, "not enabled" included. A failed check leaves the value
    // empty, so the next call tries again without force.
    if (!force && m_state.cloudVoiceEnabled) co_return;
    const SharedTask<bool> check = SharedTask<bool>::start([self = QPointer(this)]() -> QCoro::Task<bool> {
        if (self) co_await self->checkAvailability();
        co_return true;
    });
    // Stored before the await, because other callers can only join a check they can see while this
    // one is suspended.
    m_availabilityCheck = check;
    co_await check.result();
    // A workspace reset during the wait may have led to a newer check. Only the task started here
    // is removed, so the newer one stays shared.
    if (m_availabilityCheck && m_availabilityCheck->sameAs(check)) m_availabilityCheck.reset();
}

namespace {
QString availabilitySentence(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const VoiceCloudFailure*>(&error)) {
        switch (failure->kind().kind) {
        case VoiceCloudFailure::Case::notEntitled:
            return QStringLiteral("Cloud voice needs an active Vellora Pro subscription.");
        case VoiceCloudFailure::Case::unavailable:
            return QStringLiteral("Cloud voice is unavailable right now. Try again in a moment.");
        case VoiceCloudFailure::Case::signedOut:
            return QStringLiteral("Sign in again to use cloud voice.");
        default:
            // Other service failures and errors of any other type share the connection sentence
            // below.
            break;
        }
    }
    return QStringLiteral("Could not reach Vellora to check cloud voice for your account. Check your connection and try again.");
}
} // namespace

QCoro::Task<> CloudTalkModel::checkAvailability() {
    QPointer self(this);
    // The generation is noted before the first await. If it differs afterwards, the workspace was
    // cleared and the answer belongs to the earlier one.
    const QUuid generation = m_availabilityGeneration;
    m_state.checkingAvailability = true;
    publish();
    // The error is kept and handled after the catch block, since C++ does not allow co_await
    // inside a handler. The refreshBilling flag exists for the same reason.
    std::exception_ptr failure;
    bool refreshBilling = false;
    std::optional<VoiceCloudAvailability> document;
    try {
        const VoiceCloudClient voice = client();
        document = co_await voice.availability(true);
    } catch (...) {
        failure = std::current_exception();
    }
    // The model may have been destroyed during the request, so this test has to come before any
    // member is read.
    if (!self) co_return;
    if (m_availabilityGeneration == generation) {
        if (!failure) {
            // A successful answer without a document means cloud voice is not enabled, which is a
            // known state and not a failure.
            m_state.cloudVoiceEnabled = document.has_value();
            m_state.serviceAvailability = document;
            m_state.availabilityProblem.reset();
            CloudTalkLog::availability(m_log, document);
        } else {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                const auto* voiceFailure = dynamic_cast<const VoiceCloudFailure*>(&error);
                // After a failure the state is unknown and not "off", so the value is emptied
                // instead of set to false.
                m_state.cloudVoiceEnabled.reset();
                m_state.serviceAvailability.reset();
                m_state.availabilityProblem = availabilitySentence(error);
                publish();
                CloudTalkLog::availabilityFailed(m_log, error);
                // Only a missing entitlement leads to a billing refresh, as the billing data held
                // here may then be out of date.
                refreshBilling = voiceFailure && voiceFailure->kind().kind == VoiceCloudFailure::Case::notEntitled;
            }
        }
    }
    if (refreshBilling) {
        co_await m_context.refreshBilling();
        if (!self) co_return;
    }
    // Checked again because the billing refresh may have suspended as well. After a workspace
    // reset the flag may already belong to a newer check, which must not be shown as finished.
    if (m_availabilityGeneration == generation) m_state.checkingAvailability = false;
    publish();
}

void CloudTalkModel::markCloudVoiceNotAvailable() {
    // Returns early if nothing would change, which saves observers a needless update. An empty
    // value does not equal false, so an unknown state still goes on to be set.
    if (m_state.cloudVoiceEnabled == false && !m_state.serviceAvailability) return;
    m_state.cloudVoiceEnabled = false;
    m_state.serviceAvailability.reset();
    publish();
}

// Unknown or disabled cloud voice gives false, and enabled without details gives true. When the
// document says transcription is not available, the reason decides: no reason or
// "voice_cloud_transcription_off" gives false, while any other reason still gives true.
bool CloudTalkModel::instantTranscriptionAvailable() const {
    if (m_state.cloudVoiceEnabled != true) return false;
    if (!m_state.serviceAvailability) return true;
    if (m_state.serviceAvailability->transcription) return true;
    if (!m_state.serviceAvailability->reasons || !m_state.serviceAvailability->reasons->transcription) return false;
    return *m_state.serviceAvailability->reasons->transcription != u"voice_cloud_transcription_off";
}

// --- Sweep entry -------------------------------------------------------------------

QCoro::Task<> CloudTalkModel::finishOpenSessions() {
    // Callers that arrive during a sweep wait for that one, so the same open sessions are not
    // worked on twice at once.
    if (m_finishingOpenSessions) {
        const SharedTask<bool> running = *m_finishingOpenSessions;
        co_await running.result();
        co_return;
    }
    // The next line dereferences the session, so this check has to come before it.
    if (!m_context.cloudReady()) co_return;
    const AccountSession account = *m_context.session();
    CloudVoiceOpenSessions& ledger = m_work.openCloudVoice();
    // The sweep starts only if the ledger holds a pending session or opening for this account, or
    // if a continuation is waiting.
    if (ledger.pending(account.tenant.id, account.user.id).empty()
        && ledger.pendingOpenings(account.tenant.id, account.user.id).empty()
        && !currentPendingContinuation(account.tenant.id, account.user.id))
        co_return;
    const SharedTask<bool> sweep =
        SharedTask<bool>::start([self = QPointer(this), account, run = m_options.sweep]() -> QCoro::Task<bool> {
            if (self) co_await run(self->m_context, account.tenant.id, account.user.id);
            co_return true;
        });
    m_finishingOpenSessions = sweep;
    co_await sweep.result();
    m_finishingOpenSessions.reset();
}

std::optional<CloudTalkModel::PendingContinuation> CloudTalkModel::currentPendingContinuation(const QString& tenantID,
                                                                                              const QString& userID) const {
    // A continuation counts only for the run that created it and, by the next test, for the tenant
    // and user that opened it. That keeps a sweep for one account away from another account's
    // conversation.
    if (isBusy() || !m_state.pendingContinuation || m_state.pendingContinuation->run != m_runID) return std::nullopt;
    if (m_state.pendingContinuation->opening.tenantID != tenantID || m_state.pendingContinuation->opening.userID != userID)
        return std::nullopt;
    return m_state.pendingContinuation;
}

// --- Undo ----------------------------------------------------------------------------

QCoro::Task<> CloudTalkModel::undoChange(QString changeID) {
    const std::vector<Change>& shown = changes();
    const auto found = std::find_if(shown.begin(), shown.end(), [&](const Change& change) { return change.id == changeID; });
    // An id that is no longer in the list, for example after a reset, is ignored.
    if (found == shown.end()) co_return;
    // undo takes its change by value, so the list may be altered or cleared while the call waits.
    co_await undo(*found);
}

QCoro::Task<> CloudTalkModel::undo(Change change) {
    // A copy: a later configure must not replace the Undo under its own call.
    const TalkUndo undoer = m_undo;
    TalkUndoHost& host = *this;
    co_await undoer.undo(change, host);
}

// --- Relay host ---------------------------------------------------------------------

bool CloudTalkModel::isCurrent(const TalkToolCall& call) const {
    // Run, transport generation and session id must all match. The run alone is not enough,
    // because a conversation can go on over a new transport, and a late call from the old one must
    // be told apart.
    return m_runID == call.run && m_transportGeneration == call.sourceGeneration && m_state.session
           && m_state.session->id == call.sourceSession.id;
}

std::optional<TalkChange> CloudTalkModel::change(const QString& id) const {
    for (const Change& c : m_state.changes)
        if (c.id == id) return c;
    return std::nullopt;
}

// Replaces the entry with the same id in place, so it keeps its position in the list. If the id is
// gone, nothing is added or published, and a late result cannot bring a change back after a reset.
void CloudTalkModel::updateChange(const TalkChange& change) {
    for (Change& c : m_state.changes)
        if (c.id == change.id) {
            c = change;
            publish();
            return;
        }
}

void CloudTalkModel::setPendingOutputs(int count) {
    // A negative count is shown as 0.
    m_state.pendingOutputs = std::max(count, 0);
    publish();
}

void CloudTalkModel::adoptHold(const std::optional<QDateTime>& end, qint64 holdCredits, std::optional<qint64> billedNow,
                               std::optional<qint64> version, const QString& sessionID, const QUuid& run) {
    TalkSessionHold::adopt(*this, {end, holdCredits, billedNow, version}, sessionID, run);
}

bool CloudTalkModel::acceptsHold(const QString& sessionID, const QUuid& run) const {
    // Hold updates are accepted only for the current run and session, while busy and before a
    // receipt exists. Once there is a receipt, a late hold must not alter the amounts shown.
    return m_runID == run && isBusy() && m_state.session && m_state.session->id == sessionID && !m_state.receipt;
}

TalkShownHold CloudTalkModel::shownHold() const {
    // Filled by position, so this order must match the fields of TalkShownHold. showHold writes
    // the same seven values back, and a new field needs both places.
    return {m_holdVersion,          m_state.holdCredits,   m_state.balance, m_state.endsAt, m_state.billedCreditsIfClosedNow,
            m_pendingRenewalTarget, m_state.renewalProblem};
}

void CloudTalkModel::showHold(const TalkShownHold& hold) {
    m_holdVersion = hold.version;
    m_state.holdCredits = hold.holdCredits;
    m_state.balance = hold.balance;
    m_state.endsAt = hold.endsAt;
    m_state.billedCreditsIfClosedNow = hold.billedCreditsIfClosedNow;
    m_pendingRenewalTarget = hold.pendingRenewalTarget;
    m_state.renewalProblem = hold.renewalProblem;
    // The hold's values are published together, so no observer sees a new end time beside an old
    // balance.
    publish();
}

qint64 CloudTalkModel::secondsUntilEnd() const {
    const std::optional<QDateTime> end = conversationEnd();
    // Whole seconds, cut towards zero: 1,999 ms left gives 1, and an end 2,500 ms ago gives -2. A
    // conversation without a known end also gives 0, so 0 alone does not prove that time has run
    // out.
    return end ? m_now().msecsTo(*end) / 1000 : 0;
}

// Local use has no ledger, so callers must expect null. The pointer refers to an object held by
// m_work and must not be deleted.
CloudVoiceOpenSessions* CloudTalkModel::ledger() const { return m_context.isLocal() ? nullptr : &m_work.openCloudVoice(); }

} // namespace vellora
