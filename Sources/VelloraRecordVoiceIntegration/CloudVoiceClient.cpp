/*
 * Sets up the state a voice client works from and holds the rules for its requests and answers.
 * Addresses are confined to the "voice/" path below the identity's base, answers are limited in
 * size, and HTTP statuses become sentences for the user. Failures raised here are CloudVoiceError
 * values, which carry the status where one applies.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceClient.h"

#include "VelloraRecordVoiceIntegration/CloudVoiceRequestRules.h"
#include "VelloraSupport/UrlParts.h"

namespace vellora {

namespace cloudvoice {

namespace {

CloudVoiceError invalidRequest() { return CloudVoiceError(QStringLiteral("Invalid voice request.")); }

} // namespace

CloudVoiceError accountChanged() {
    return CloudVoiceError(QStringLiteral("Your account session changed. Reopen this recording in its original account."), 401);
}

// Accepts one optional sign and then at least one ASCII digit: "+7" gives 7, while "-" and " 7"
// give nullopt. The digits are checked by hand because toLongLong alone would let surrounding
// white space through.
std::optional<qint64> readDecimal(QStringView text) {
    QStringView digits = text;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) digits = digits.sliced(1);
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits)
        if (c.unicode() < u'0' || c.unicode() > u'9') return std::nullopt;
    bool ok = false;
    // Converts the whole text, sign included, so that the smallest qint64 can still be read. One
    // past the largest, 9223372036854775808, clears ok and gives nullopt.
    const qint64 value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// The request address as text: the base's "voice/" path followed by `path`,
// which must stay a relative path (its own query allowed), and the call's
// query. The base carries no query or fragment and its path ends in "/", so
// resolving the reference against it appends it.
QString RequestRules::address(const CloudVoiceIdentity& identity, const VoiceRequestCall& call) {
    const QString& path = call.path;
    // Refuses ".." anywhere, even inside a name such as "a..b", so that no path can climb out of
    // "voice/". A "#" would cut off the rest as a fragment.
    if (path.contains(QStringLiteral("..")) || path.contains(QLatin1Char('#'))) throw invalidRequest();
    QString reference = QStringLiteral("voice/") + path;
    if (!call.query.isEmpty()) reference += QLatin1Char('?') + call.query;
    const auto referenceParts = UrlParts::split(reference);
    if (!referenceParts || referenceParts->scheme || referenceParts->host) throw invalidRequest();
    const QString address = identity.apiBase() + reference;
    const auto parts = UrlParts::split(address);
    // Checks the joined text once more, because call.query was not covered by the first test: a
    // "#" in it shows up here as a fragment.
    if (!parts || !parts->host || parts->fragment || !address.startsWith(identity.apiBase() + QStringLiteral("voice/")))
        throw invalidRequest();
    return address;
}

CloudVoiceError RequestRules::signedOut() {
    return CloudVoiceError(QStringLiteral("Sign in to the account that owns this recording."), 401);
}

void RequestRules::checkAnswer(const CloudVoiceHTTPResponse& response) {
    // An answer of exactly answerLimit bytes still passes.
    if (response.data.size() > answerLimit)
        throw CloudVoiceError(QStringLiteral("The voice response was too large. Your source was kept."));
}

CloudVoiceError RequestRules::unreadable(const CloudVoiceHTTPResponse&) {
    return CloudVoiceError(
        QStringLiteral("The voice response could not be read. Refresh this session; its saved source was kept."));
}

} // namespace cloudvoice

CloudVoiceClient::CloudVoiceClient(CloudVoiceIdentity identity, Credential credential,
                                   std::shared_ptr<const CloudVoiceTransport> transport, Clock now) {
    identity.validate();
    // The credential is read once now and kept as the expected value beside the callable. This
    // must happen before the next statement, which moves the callable away.
    QString expected = credential();
    m_state = std::make_shared<const State>(
        State{{std::move(identity), std::move(credential), std::move(expected), std::move(transport)}, std::move(now)});
}

// The reference points into the shared state and is valid only as long as that state lives.
const CloudVoiceIdentity& CloudVoiceClient::identity() const noexcept { return m_state->identity; }

// The status stays in the error beside the sentence, so callers can still tell apart cases that
// share a text, such as 409 and 412, or 500 and 502, which both take the default.
CloudVoiceError CloudVoiceClient::statusError(int status) {
    const auto sentence = [status]() -> QString {
        switch (status) {
        case 401:
            return QStringLiteral("Sign in again to the account that owns this recording. Your source was kept.");
        case 402:
            return QStringLiteral("Cloud voice requires an active Pro subscription and available credits. Your source was kept.");
        case 403:
            return QStringLiteral("This account cannot change that recording. Your source was kept.");
        case 404:
            return QStringLiteral("That cloud recording is no longer available. Any audio saved on this computer was kept.");
        case 409:
        case 412:
            return QStringLiteral("The recording changed. Refresh its status before trying again.");
        case 413:
            return QStringLiteral("This recording exceeds the cloud audio limit. Your source was kept.");
        case 422:
            return QStringLiteral("The uploaded audio could not be verified. Your source was kept.");
        case 429:
            return QStringLiteral("Cloud voice is busy. Retry shortly; your source was kept.");
        case 503:
            return QStringLiteral(
                "Cloud voice is temporarily unavailable. Your source was kept. You can record free on this computer.");
        default:
            return QStringLiteral("The cloud voice request did not finish. Refresh before retrying; your source was kept.");
        }
    };
    return CloudVoiceError(sentence(), status);
}

} // namespace vellora
