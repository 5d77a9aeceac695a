/*
 * Takes one recording part from local bytes to a copy that the service has verified. upload()
 * registers the manifest, then tries completion in case the object is already stored, and asks for
 * a presigned authorization when the failure suggests that the part may be missing.
 * storageRequest() compares that authorization with the recording before the bytes go to storage,
 * and a second completion produces the result. The account token read at the start is compared
 * again on both sides of the transfer, so an upload does not continue under another account.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceClient.h"

#include "VelloraRecordVoiceIntegration/CloudVoiceRequestRules.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceStorageHost.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceUploadCapability.h"
#include "VelloraSupport/UrlParts.h"
#include "VelloraSupport/Utf8.h"

#include <QCryptographicHash>
#include <array>
#include <set>

namespace vellora {

using namespace cloudvoice;

namespace {

constexpr qint64 storageAnswerLimit = 65'536;
constexpr double storageTimeout = 180.0;
constexpr qsizetype maximumAddressBytes = 16'384;
// Bounds both the stated expiry time, measured from now, and the lifetime in the signature's
// query: 15 minutes.
constexpr qint64 maximumExpirySeconds = 900;
constexpr std::size_t maximumQueryItems = 32;

// The position matters: storageRequest() reads the values by index, from 0 for the length to 5 for
// the bucket owner. Names are lower case and compared exactly, so an authorization that spells one
// as "Content-Type" is refused.
const std::array<QString, 6> storageHeaders{
    QStringLiteral("content-length"),        QStringLiteral("content-type"),
    QStringLiteral("if-none-match"),         QStringLiteral("x-amz-server-side-encryption"),
    QStringLiteral("x-amz-checksum-sha256"), QStringLiteral("x-amz-expected-bucket-owner")};

CloudVoiceError invalidOrExpired() {
    return CloudVoiceError(
        QStringLiteral("The upload authorization is invalid or expired. Request it again; your source was kept."));
}
CloudVoiceError invalidSignature() { return CloudVoiceError(QStringLiteral("Invalid upload signature.")); }
CloudVoiceError notThisRecording() {
    return CloudVoiceError(QStringLiteral("The upload authorization does not match this recording. Your source was kept."));
}

bool isStorageHeader(const QString& name) {
    return std::find(storageHeaders.begin(), storageHeaders.end(), name) != storageHeaders.end();
}

// Counts UTF-16 units and tests each by its code value, so digits of other scripts do not pass
// isDigit.
bool allCharacters(const QString& text, qsizetype count, bool (*accepted)(char16_t)) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [accepted](QChar c) { return accepted(c.unicode()); });
}
bool isDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
bool isLowerHexDigit(char16_t u) { return isDigit(u) || (u >= u'a' && u <= u'f'); }

// Checks the presigned authorization strictly against this recording and
// builds the storage request from it; nothing is sent when a check fails.
CloudVoiceRequest storageRequest(const CloudVoiceClient::State& state, const CloudVoiceUploadCapability& capability,
                                 const QString& sessionID, const CloudVoiceSourceManifest& manifest, const QByteArray& wave) {
    // Whether the address can be used at all, for this recording and now.
    if (capability.method != QStringLiteral("PUT")) throw invalidOrExpired();
    // Measured in UTF-8 bytes, and before splitting, so an oversized address is never parsed.
    if (utf8::byteLength(capability.url) > maximumAddressBytes) throw invalidOrExpired();
    const auto parts = UrlParts::split(capability.url);
    if (!parts || !parts->scheme) throw invalidOrExpired();
    if (*parts->scheme != QStringLiteral("https")) throw invalidOrExpired();
    // An explicit port is refused even when it is 443, since its mere presence fails the check.
    if (parts->userInfo || parts->port || parts->fragment) throw invalidOrExpired();
    if (!parts->host || !CloudVoiceStorageHost::isBucketHost(*parts->host)) throw invalidOrExpired();
    // The whole path is compared, which ties the address to this tenant, session and part; an
    // authorization for another part of the same session fails here.
    const QString objectPath = QStringLiteral("/voice/v1/") + state.identity.tenantID() + QLatin1Char('/') + sessionID
                               + QLatin1Char('/') + manifest.sourceId + QStringLiteral(".wav");
    if (parts->path != objectPath) throw invalidOrExpired();
    const auto expiry = cloudVoiceDate(capability.expiresAt);
    if (!expiry) throw invalidOrExpired();
    // The expiry must lie strictly ahead and at most 900 seconds away. At 12:00:00 an expiry of
    // 12:00:00 is refused, 12:15:00 is accepted, and one millisecond more is refused.
    if (!(*expiry > state.now())) throw invalidOrExpired();
    if (state.now().msecsTo(*expiry) > maximumExpirySeconds * 1000) throw invalidOrExpired();

    // The signature's query.
    const auto items = parts->queryItems();
    if (items.size() > maximumQueryItems) throw invalidSignature();
    // A repeated name is an error rather than a choice between values: otherwise the checks below
    // could read one value while storage used the other. An item without a value is kept as an
    // empty string.
    std::map<QString, QString> query;
    for (const auto& item : items)
        if (!query.emplace(item.name, item.value.value_or(QString())).second) throw invalidSignature();

    // Whether it authorizes exactly this part.
    if (capability.headers.size() != storageHeaders.size()) throw notThisRecording();
    // Map keys are unique, so six names that are all in the list of six must be exactly that list.
    // The at() calls below rely on this and cannot miss.
    for (const auto& [name, value] : capability.headers)
        if (!isStorageHeader(name)) throw notThisRecording();
    // Returns nothing for an absent name, which lets a caller tell it from a name with an empty
    // value.
    const auto queryValue = [&query](const char* name) -> std::optional<QString> {
        const auto it = query.find(QLatin1String(name));
        if (it == query.end()) return std::nullopt;
        return it->second;
    };
    const QString signedHeaders = queryValue("X-Amz-SignedHeaders").value_or(QString());
    for (const QString& header : signedHeaders.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!isStorageHeader(header) && header != QStringLiteral("host")) throw notThisRecording();
    if (query.empty()) throw notThisRecording();
    if (queryValue("X-Amz-Algorithm") != QStringLiteral("AWS4-HMAC-SHA256")) throw notThisRecording();
    const auto signature = queryValue("X-Amz-Signature");
    // An HMAC-SHA256 is 32 bytes, hence 64 hexadecimal digits; upper-case ones are refused.
    if (!signature || !allCharacters(*signature, 64, isLowerHexDigit)) throw notThisRecording();
    const auto expires = queryValue("X-Amz-Expires");
    // A missing and an unreadable value both end as nullopt and fail the same test.
    const auto expiresSeconds = expires ? readDecimal(*expires) : std::nullopt;
    if (!expiresSeconds || *expiresSeconds < 1 || *expiresSeconds > maximumExpirySeconds) throw notThisRecording();
    const auto& headers = capability.headers;
    // Compared as text, so the length must be in plain decimal form: "048044" does not stand for
    // 48044.
    if (headers.at(storageHeaders[0]) != QString::number(manifest.byteLength)) throw notThisRecording();
    if (headers.at(storageHeaders[1]) != QStringLiteral("audio/wav")) throw notThisRecording();
    if (headers.at(storageHeaders[2]) != QStringLiteral("*")) throw notThisRecording();
    if (headers.at(storageHeaders[3]) != QStringLiteral("AES256")) throw notThisRecording();
    // The header carries the raw 32-byte digest in Base64, 44 characters, so the digest is
    // computed from the bytes here instead of being taken from manifest.sha256.
    const QByteArray checksum = QCryptographicHash::hash(wave, QCryptographicHash::Sha256).toBase64();
    if (headers.at(storageHeaders[4]) != QString::fromLatin1(checksum)) throw notThisRecording();
    if (!allCharacters(headers.at(storageHeaders[5]), 12, isDigit)) throw notThisRecording();

    CloudVoiceRequest request;
    request.method = "PUT";
    request.url = capability.url;
    // The checks above leave only ASCII in names and values, so the Latin-1 conversion loses
    // nothing. The storage request carries these headers and no others from here.
    for (const auto& [name, value] : headers) request.headers.emplace_back(name.toLatin1(), value.toLatin1());
    request.body = wave;
    return request;
}

QString sourcePath(const QString& sessionID, const CloudVoiceSourceManifest& manifest, const char* step) {
    return QStringLiteral("sessions/") + sessionID + QStringLiteral("/sources/") + manifest.sourceId + QLatin1Char('/')
           + QLatin1String(step);
}

// Asks the service to verify the part as stored.
QCoro::Task<CloudVoiceSource> complete(ClientState state, QString sessionID, CloudVoiceSourceManifest manifest,
                                       std::stop_token stop) {
    const auto envelope = co_await Pipeline::request<CloudVoiceSourceEnvelope>(
        state, Call("POST", sourcePath(sessionID, manifest, "complete"), QByteArrayLiteral("{}"), completionTimeout), stop);
    // matches() also accepts a pending part, so the verified state is asked for separately.
    if (!envelope.source.matches(manifest, sessionID) || !envelope.source.isVerified())
        throw CloudVoiceError(QStringLiteral("The server has not verified this recording yet. Its source was kept."));
    co_return envelope.source;
}

// Completion statuses after which the part is sent (again).
bool storageMayLackPart(int status) { return status == 404 || status == 409 || status == 422 || status == 503 || status == 504; }

} // namespace

QCoro::Task<CloudVoiceSource> CloudVoiceClient::upload(QString sessionID, CloudVoiceSourceManifest manifest, QByteArray wave,
                                                       std::stop_token stop) const {
    // The coroutine keeps its own handle, and the steps below use it instead of m_state, also
    // after a suspension.
    const ClientState state = m_state;
    cloudVoiceUUID(sessionID);
    // Checks the bytes against the manifest before the first request, so audio that changed on
    // disk is not even registered.
    manifest.validate(wave);
    // The reference for the later comparisons; a different token means that the account changed
    // during the upload.
    const QString uploadToken = Pipeline::token(*state, stop);

    const QString sources = QStringLiteral("sessions/") + sessionID + QStringLiteral("/sources");
    const auto registered =
        co_await Pipeline::request<CloudVoiceSourceEnvelope>(state, Call("POST", sources, manifest.toJson(), jsonTimeout), stop);
    if (!registered.source.matches(manifest, sessionID))
        throw CloudVoiceError(QStringLiteral("The cloud audio manifest differs from the saved recording."));
    // A repeated upload of a finished part ends here, without completion or transfer.
    if (registered.source.isVerified()) co_return registered.source;

    // A part stored by an earlier, interrupted attempt is verified without
    // being sent again.
    std::optional<CloudVoiceSource> completed;
    try {
        completed = co_await complete(state, sessionID, manifest, stop);
    } catch (const CloudVoiceError& error) {
        // Other statuses, such as 401, leave the function here. The listed ones fall through to
        // the transfer, which stands after the handler because co_await is not allowed inside a
        // catch block.
        if (!storageMayLackPart(error.status())) throw;
    }
    if (completed) co_return *completed;

    // Requested only now, when the transfer is needed, because the authorization is short-lived.
    const auto authorization = co_await Pipeline::request<CloudVoiceUploadEnvelope>(
        state, Call("POST", sourcePath(sessionID, manifest, "upload"), QByteArrayLiteral("{}"), jsonTimeout), stop);
    CloudVoiceRequest storage = storageRequest(*state, authorization.upload, sessionID, manifest, wave);

    // The requests above may have taken a while. A changed token here means that the audio is not
    // sent.
    if (Pipeline::token(*state, stop) != uploadToken) throw accountChanged();
    // Goes straight to the transport instead of through Pipeline, because the address is that of
    // the storage and not of the service.
    const CloudVoiceHTTPResponse answer =
        co_await state->transport->send(std::move(storage), storageAnswerLimit, storageTimeout, stop);
    // The account can also change during the transfer, which may last up to three minutes;
    // completion is then not requested in its name.
    if (Pipeline::token(*state, stop) != uploadToken) throw accountChanged();
    // 412: the object exists already ("if-none-match: *").
    if ((answer.status >= 200 && answer.status <= 299) || answer.status == 412)
        co_return co_await complete(state, sessionID, manifest, stop);
    // Reached for an answer outside 200 to 299 other than 412, for example 403; completion is not
    // tried again.
    throw statusError(answer.status);
}

} // namespace vellora
