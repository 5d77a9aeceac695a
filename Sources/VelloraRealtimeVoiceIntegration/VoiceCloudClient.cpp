/*
 * Prepares the calls of the voice client and interprets answers that report an error. A handle is
 * built from a validated identity and the token read at that moment, both kept in constant state
 * that its copies share. Request addresses are assembled from that identity's base and a
 * restricted path. When an answer carries an error status, failure combines the status, the code
 * in the body and the retry-after header into one VoiceCloudFailure, whose kind decides the text
 * the user sees.
 */
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"

#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraRealtimeVoiceIntegration/RealtimeVoiceJson.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudRequestRules.h"
#include "VelloraSupport/UrlParts.h"

#include <QJsonDocument>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace vellora {

using namespace Qt::StringLiterals;

namespace voicecloud {

// The base's "voice/" path followed by `path`, which may hold no "..", "#"
// or "?"; the only query ever added is "talkPolicy=1".
QString RequestRules::address(const CloudVoiceIdentity& identity, const VoiceRequestCall& call) {
    // The path is checked before it is joined, because afterwards a stray "?" or ".." could no
    // longer be told from the base's own text.
    const QString& path = call.path;
    if (path.contains(u".."_s) || path.contains(u'#') || path.contains(u'?')) throw VoiceCloudFailure::invalidRequest();
    if (!call.query.isEmpty() && call.query != talkPolicyQuery) throw VoiceCloudFailure::invalidRequest();
    const QString prefix = identity.apiBase() + u"voice/"_s;
    const QString address = prefix + path;
    // The joined address is split again to catch a base that brings its own query or fragment or
    // has no host. This runs before the permitted query is appended, since the check refuses any
    // query at all.
    const auto parts = UrlParts::split(address);
    if (!parts || !parts->host || parts->fragment || parts->query || !address.startsWith(prefix))
        throw VoiceCloudFailure::invalidRequest();
    return call.query.isEmpty() ? address : address + u'?' + call.query;
}

} // namespace voicecloud

VoiceCloudClient::VoiceCloudClient(CloudVoiceIdentity identity, Credential credential,
                                   std::shared_ptr<const CloudVoiceTransport> transport) {
    identity.validate();
    // Read before the State is built, because the credential function is moved into it on the next
    // line.
    QString expected = credential();
    m_state = std::make_shared<const State>(
        State{{std::move(identity), std::move(credential), std::move(expected), std::move(transport)}});
}

const CloudVoiceIdentity& VoiceCloudClient::identity() const noexcept { return m_state->identity; }

// Gives nothing for text it cannot use, so callers treat a bad header like a missing one. "1.5"
// gives 1.5, while "5s", "-1", "86401" and an HTTP date give nothing.
std::optional<double> VoiceCloudClient::retryAfter(const QString& value) {
    const QByteArray text = value.toUtf8();
    // strtod skips leading white space, so it has to be refused here; trailing characters are
    // caught by the end pointer below.
    if (text.isEmpty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // The fixed C locale keeps the decimal point a point. Under a process locale with a decimal
    // comma, plain strtod would stop at the "." of "1.5". The locale is created once and kept for
    // the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    errno = 0;
    const double seconds = strtod_l(text.constData(), &end, cLocale);
    if (end != text.constData() + text.size()) return std::nullopt;
    if (std::isnan(seconds) || seconds < 0 || seconds > 86'400) return std::nullopt;
    return seconds;
}

VoiceCloudFailure VoiceCloudClient::failure(const CloudVoiceHTTPResponse& response) {
    struct Body {
        QString code;
        std::optional<QString> plan;
        std::optional<qint64> balance, creditsPerMinute;
    };
    // All or nothing: any shape fault makes the whole body absent.
    const std::optional<Body> body = [&]() -> std::optional<Body> {
        try {
            const QJsonObject root = record::object(record::parse(response.data));
            const QJsonObject error = record::object(root, u"error"_s);
            Body b{record::string(error, u"code"_s), {}, {}, {}};
            // The value is dropped; the read is there so that a message of the wrong type voids
            // the body like any other shape fault.
            record::optionalString(error, u"message"_s);
            if (const auto details = record::optionalObject(error, u"details"_s)) {
                b.plan = record::optionalString(*details, u"plan"_s);
                b.balance = record::optionalInteger(*details, u"balance"_s);
                b.creditsPerMinute = record::optionalInteger(*details, u"creditsPerMinute"_s);
            }
            return b;
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }();
    const std::optional<QString> code = body ? std::optional(body->code) : std::nullopt;
    const auto header = response.headers.find(u"retry-after"_s);
    const std::optional<double> after = header != response.headers.end() ? retryAfter(header->second) : std::nullopt;

    using K = VoiceCloudFailure::Kind;
    // The status picks the family, and the code refines it only for 402, 409 and 429. An
    // unreadable body therefore still gives a usable kind: a 402 without one becomes notEntitled
    // with no plan.
    const K kind = [&]() -> K {
        switch (response.status) {
        case 400:
            return K::of(K::Case::invalidRequest);
        case 401:
        case 403:
            return K::of(K::Case::signedOut);
        case 402:
            // A matching code proves that body is present, so it can be dereferenced without
            // another test.
            if (code == u"insufficient_credits") return K::insufficientCredits(body->balance, body->creditsPerMinute);
            return K::notEntitled(body ? body->plan : std::nullopt);
        case 404:
            return K::of(K::Case::notAvailable);
        case 409:
            if (code == u"voice_cloud_limit") return K::of(K::Case::openSessionLimit);
            if (code == u"voice_cloud_closed") return K::of(K::Case::sessionClosed);
            return K::conflict(after);
        case 429:
            // A daily limit without a usable header waits 3,600 seconds; the other kinds that take
            // a wait keep it empty.
            if (code == u"voice_cloud_daily_limit") return K::dailyLimit(after.value_or(3'600));
            return K::rateLimited(after);
        case 502:
            return K::of(K::Case::providerRejected);
        case 503:
            return K::unavailable(after);
        default:
            return K::other(response.status);
        }
    }();
    return VoiceCloudFailure(kind, response.status, code, VoiceCloudFailure::copy(kind, code));
}

} // namespace vellora
