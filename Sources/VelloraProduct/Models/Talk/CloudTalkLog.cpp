/*
 * Turns the events of a Cloud Talk conversation into diagnostic lines, from the start request
 * through the opening and the close to the settled bill. The functions share no state: each takes
 * the caller's log and plain values, and unpacks optionals into locals before it writes. An
 * optional number that is missing is written as -1 and a missing text as an empty value, so a line
 * keeps the same fields whatever the server sent. Session ids pass through Hashed, other values
 * through Public or ErrorValue. Failures go out as error or fault, normal progress as notice, info
 * or debug.
 */
#include "VelloraProduct/Models/Talk/CloudTalkLog.h"

#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"

namespace vellora::CloudTalkLog {

using namespace Qt::StringLiterals;

void startBlocked(const DiagnosticLog& log, const QString& sentence) {
    log.error("Cloud Talk start blocked: ", Public(sentence));
}

// A refusal that carries no code still gives a line, with nothing after "code=".
void refusedByAvailability(const DiagnosticLog& log, const VoiceCloudFailure& refusal) {
    const QString code = refusal.code().value_or(QString());
    log.error("Cloud Talk start refused by availability: code=", Public(code));
}

void startRequested(const DiagnosticLog& log, const QString& language) {
    // The permission is read when the line is written, so it shows the state at the request and
    // not the answer to a later prompt; microphoneAccess logs that answer.
    const QString permission = AudioRouteSnapshot::permissionStatus();
    log.notice("Cloud Talk start requested: language=", Public(language), " microphonePermission=", Public(permission));
}

void microphoneAccess(const DiagnosticLog& log, bool allowed, std::uint64_t milliseconds) {
    log.info("Cloud Talk microphone access: allowed=", Public(allowed), " after ", Public(milliseconds), " ms");
}

void sessionOpened(const DiagnosticLog& log, const VoiceCloudLiveOpening& opening, std::uint64_t milliseconds) {
    // With -1 for a missing balance, an account that really has 0 credits can be told from an
    // opening that reported no balance.
    const qint64 balance = opening.balance.value_or(-1);
    log.notice("Cloud Talk session opened: session=", Hashed(opening.session.id),
               " reservedSeconds=", Public(opening.session.reservedSeconds),
               " creditsPerMinute=", Public(opening.session.creditsPerMinute), " balance=", Public(balance),
               " replayed=", Public(opening.replayed), " after ", Public(milliseconds), " ms");
}

void live(const DiagnosticLog& log, std::uint64_t milliseconds) {
    log.notice("Cloud Talk live after ", Public(milliseconds), " ms");
}

void startFailed(const DiagnosticLog& log, const std::exception& error) {
    // The cast needs a pointer form, because a reference cast would throw for errors of another
    // type. Such errors are logged with status=0 and an empty code.
    const auto* failure = dynamic_cast<const VoiceCloudFailure*>(&error);
    const int status = failure ? failure->status() : 0;
    const QString code = failure ? failure->code().value_or(QString()) : QString();
    log.error("Cloud Talk start failed: status=", Public(status), " code=", Public(code), " ",
              ErrorValue(error, failure != nullptr));
}

void availability(const DiagnosticLog& log, const std::optional<VoiceCloudAvailability>& document) {
    // Looks up the reason for one kind and gives an empty text if the document, its reasons or
    // that entry is missing. The order of the tests matters, since each one guards the next
    // dereference.
    const auto reason = [&](VoiceCloudAvailability::Kind kind) {
        return document && document->reasons ? (*document->reasons)[kind].value_or(QString()) : QString();
    };
    const QString live = reason(VoiceCloudAvailability::Kind::live);
    const QString transcription = reason(VoiceCloudAvailability::Kind::transcription);
    // Without a document the line reads enabled=false live=false transcription=false with both
    // reasons empty. The && keeps document->live from being read in that case.
    log.notice("Cloud voice availability: enabled=", Public(document.has_value()), " live=", Public(document && document->live),
               " transcription=", Public(document && document->transcription), " liveReason=", Public(live),
               " transcriptionReason=", Public(transcription));
}

void availabilityFailed(const DiagnosticLog& log, const std::exception& error) {
    const auto* failure = dynamic_cast<const VoiceCloudFailure*>(&error);
    const int status = failure ? failure->status() : 0;
    log.error("Cloud voice availability check failed: status=", Public(status), " ", ErrorValue(error, failure != nullptr));
}

void stopRequested(const DiagnosticLog& log, const QString& reason, double seconds, qint64 lines, qint64 changes) {
    log.notice("Cloud Talk stop requested: reason=", Public(reason), " measuredSeconds=", Public(seconds),
               " lines=", Public(lines), " changes=", Public(changes));
}

// Writes the locally measured time beside the provider's own figure and the billed one, so the
// three can be compared in one line. For example, 61.5 measured with no provider figure and no
// bill yet gives reported=61.5 provider=-1 billedSeconds=-1.
void closed(const DiagnosticLog& log, const QString& sessionID, const QString& reason, const VoiceCloudSession& s,
            double measured, std::optional<double> providerSeconds) {
    const double provider = providerSeconds.value_or(-1);
    const qint64 billedSeconds = s.billedSeconds.value_or(-1);
    const qint64 billedCredits = s.billedCredits.value_or(-1);
    const QString settlement = s.settlement.value_or(QString());
    log.notice("Cloud Talk closed: session=", Hashed(sessionID), " reason=", Public(reason), " state=", Public(s.state),
               " reported=", Public(measured), " provider=", Public(provider), " billedSeconds=", Public(billedSeconds),
               " billedCredits=", Public(billedCredits), " settlement=", Public(settlement));
}

void closeReportFailed(const DiagnosticLog& log, const QString& sessionID, std::exception_ptr error) {
    try {
        // The exception arrives as a pointer, so it has to be rethrown to learn its type. A null
        // pointer throws nothing and therefore writes no line at all.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        const bool described = dynamic_cast<const VoiceCloudFailure*>(&caught) != nullptr;
        log.error("Cloud Talk close report failed: session=", Hashed(sessionID), " ", ErrorValue(caught, described));
    } catch (...) {
        // Something that is not a std::exception has no description to log, so only the session is
        // named. Catching it here also keeps it from leaving the logger.
        log.error("Cloud Talk close report failed: session=", Hashed(sessionID));
    }
}

void peerCloseSlow(const DiagnosticLog& log, double bound) {
    // One fixed decimal is used, so a bound of 5 is logged as "5.0".
    const QString seconds = QString::number(bound, 'f', 1);
    log.fault("Cloud Talk peer close did not return within ", Public(seconds), " s");
}

void closeDidNotArrive(const DiagnosticLog& log, double timeout) {
    const QString seconds = QString::number(timeout, 'f', 1);
    log.error("Cloud Talk session.closed did not arrive within ", Public(seconds), " s; closing with what was measured");
}

// The attempt number tells how many polls the bill took. Billed values that are still absent
// appear as -1 and not as a bill of zero.
void settled(const DiagnosticLog& log, int attempt, const VoiceCloudSession& s) {
    const qint64 billedSeconds = s.billedSeconds.value_or(-1);
    const qint64 billedCredits = s.billedCredits.value_or(-1);
    const QString settlement = s.settlement.value_or(QString());
    const QString hangup = s.hangup.value_or(QString());
    log.notice("Cloud Talk settled after ", Public(attempt), " poll(s): billedSeconds=", Public(billedSeconds),
               " billedCredits=", Public(billedCredits), " settlement=", Public(settlement), " hangup=", Public(hangup));
}

// This is the counterpart of settled for polling that ended without a final bill, hence the error
// level.
void stillSettling(const DiagnosticLog& log, int attempts) {
    log.error("Cloud Talk bill still settling after ", Public(attempts), " polls; the sweep finalizes it");
}

void settledOnReopen(const DiagnosticLog& log, const VoiceCloudSession& s) {
    // Uses the same -1 convention as settled, so the two lines can be read alike.
    const qint64 billedSeconds = s.billedSeconds.value_or(-1);
    const QString settlement = s.settlement.value_or(QString());
    log.notice("Cloud Talk settled on reopen: billedSeconds=", Public(billedSeconds), " settlement=", Public(settlement));
}

void sessionStarted(const DiagnosticLog& log, const std::optional<QString>& providerSessionID) {
    // The provider's session id is optional here. Without one an empty text is hashed, and the
    // line still records that the session started.
    const QString provider = providerSessionID.value_or(QString());
    log.notice("Cloud Talk session.started provider=", Hashed(provider));
}

void eventIgnored(const DiagnosticLog& log, LiveServerEvent::Case kind) {
    // The case name only: payloads may carry identifiers.
    QString name;
    switch (kind) {
    case LiveServerEvent::Case::sessionUpdated:
        name = u"sessionUpdated"_s;
        break;
    case LiveServerEvent::Case::delegationCreated:
        name = u"delegationCreated"_s;
        break;
    case LiveServerEvent::Case::responseEvent:
        name = u"responseEvent"_s;
        break;
    case LiveServerEvent::Case::unknown:
        name = u"unknown"_s;
        break;
    // Every case not listed above is logged under the common name "event". A new case therefore
    // needs its own label here only if it must be told apart in the log.
    default:
        name = u"event"_s;
        break;
    }
    log.debug("Cloud Talk event ignored: ", Public(name));
}

void sessionClosed(const DiagnosticLog& log, const std::optional<QString>& reason, std::optional<double> seconds) {
    const QString text = reason.value_or(QString());
    // A close without a duration is logged as providerSeconds=-1, which differs from a provider
    // that measured 0 seconds.
    const double provider = seconds.value_or(-1);
    log.notice("Cloud Talk session.closed reason=", Public(text), " providerSeconds=", Public(provider));
}

void connectionLost(const DiagnosticLog& log, const QString& phase) {
    log.error("Cloud Talk connection lost while ", Public(phase));
}

} // namespace vellora::CloudTalkLog
