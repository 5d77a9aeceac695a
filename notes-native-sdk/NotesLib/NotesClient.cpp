/*
 * Turns each operation on the notes service into one authenticated HTTP exchange, then decodes the
 * answer or throws. The constructor checks the base address and puts it in a shared State with the
 * limits and the token source. An operation describes itself as a Call and hands it to request(),
 * going through a static send function when an identifier or a body must be encoded. request()
 * works in a fixed order: token, address, headers, transfer, decoding. From an error answer the
 * token is removed before the code, message and details are read.
 */
#include "NotesLib/NotesClient.h"

#include "NotesLib/HTTPTransfer.h"
#include "NotesLib/detail/Errors.h"
#include "NotesLib/detail/JsonCoding.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace notes {

// Filled once by the constructor and from then on reached through a pointer to const, so
// concurrent requests read it without a lock. Each task holds its own shared_ptr, which keeps the
// State alive even if the client is destroyed first.
struct NotesClient::State {
    QUrl apiBase;
    // The encoded form of apiBase with its closing "/"; request() demands that each address it
    // builds starts with this text.
    QString apiBaseText;
    Credential credential;
    double timeout = 0;
    qint64 maximum = 0;
};

namespace {

const QString kRedacted = QStringLiteral("[REDACTED]");

// Compared exactly, case included, with the host as written in the base.
bool isLoopbackHost(const QString& host) {
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("[::1]")
           || host == QLatin1String("::1");
}

// Plain ASCII ranges, because QChar's own letter tests also accept letters such as "é", which
// segment() has to percent-encode.
bool isUnreserved(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'_'
           || c == u'~';
}

// One to 128 characters from this ASCII set. That shuts out line breaks, which would end the
// header, and makes the toLatin1() in request() lossless.
bool isValidIdempotencyKey(const QString& key) {
    if (key.isEmpty() || key.size() > 128) return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.'
                             || u == u'_' || u == u':' || u == u'-';
        if (!allowed) return false;
    }
    return true;
}

// A token that cannot go into a header: blank, or holding any control
// character (a line break would end the header and start another).
bool isUnusableToken(const QString& token) {
    // Trimming serves this test alone; request() sends the token as given. "abc\n" passes here and
    // is caught by the loop below, as a line break is a control character.
    if (token.trimmed().isEmpty()) return true;
    for (const QChar c : token) {
        if (c.category() == QChar::Other_Control) return true;
    }
    return false;
}

// `token` must not be empty: replacing an empty string would put the marker between all
// characters. request() has refused blank tokens before this runs.
QString redactText(const QString& text, const QString& token) {
    QString out = text;
    out.replace(token, kRedacted);
    return out;
}

// Rebuilds the value recursively, one call per nested element. With the token "abc", {"abc":["x
// abc"]} becomes {"[REDACTED]":["x [REDACTED]"]}.
JSONValue redactValue(const JSONValue& value, const QString& token) {
    switch (value.kind()) {
    case JSONValue::Kind::string:
        return JSONValue(redactText(*value.string(), token));
    case JSONValue::Kind::array: {
        JSONValue::Array out;
        out.reserve(value.asArray()->size());
        for (const JSONValue& element : *value.asArray()) out.push_back(redactValue(element, token));
        return JSONValue(std::move(out));
    }
    case JSONValue::Kind::object: {
        // Two keys that become equal after redaction keep the later one.
        JSONValue::Object out;
        for (const auto& [key, member] : *value.asObject())
            out.insert_or_assign(redactText(key, token), redactValue(member, token));
        return JSONValue(std::move(out));
    }
    case JSONValue::Kind::boolean:
    case JSONValue::Kind::integer:
    case JSONValue::Kind::number:
    case JSONValue::Kind::null:
        break;
    }
    return value;
}

QByteArray baseRevisionBody(qint64 revision) {
    QByteArray out;
    detail::ObjectWriter(out).integer(QLatin1String("baseRevision"), revision).finish();
    return out;
}

} // namespace

NotesClient::NotesClient(const QString& apiBase, bool allowHTTPLoopback, double timeout, qint64 maximumResponseBytes,
                         Credential credential) {
    // RFC 3986 appendix B: splits a reference into its parts as written,
    // without Qt's normalisation of scheme and host.
    static const QRegularExpression parts(QStringLiteral("^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\\?([^#]*))?(#([\\s\\S]*))?$"));

    const QRegularExpressionMatch match = parts.match(apiBase);
    const QString authority = match.captured(4);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    const QString hostPort = authority.mid(at + 1);
    QString host;
    // An IPv6 literal contains colons itself, so it is cut after "]" and other hosts at the first
    // ":". "[::1]:8080" gives "[::1]" and "localhost:8080" gives "localhost"; without a colon,
    // left(-1) returns the whole text.
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        host = close < 0 ? hostPort : hostPort.left(close + 1);
    } else {
        host = hostPort.left(hostPort.indexOf(QLatin1Char(':')));
    }
    const bool loopback = isLoopbackHost(host);

    const QUrl parsed(apiBase, QUrl::StrictMode);
    // An empty string matches the pattern, since each part of it is optional; it is the QUrl test
    // that turns it away.
    if (!match.hasMatch() || !parsed.isValid()) throw detail::errors::incompleteBase();
    if (!match.hasCaptured(3) || host.isEmpty() || parsed.host().isEmpty()) throw detail::errors::incompleteBase();
    const QString scheme = match.captured(2);
    const bool https = scheme == QLatin1String("https");
    const bool plainLoopback = allowHTTPLoopback && scheme == QLatin1String("http") && loopback;
    if (!https && !plainLoopback) throw detail::errors::incompleteBase();
    if (at >= 0 || match.hasCaptured(6) || match.hasCaptured(8)) throw detail::errors::incompleteBase();
    // Written as !(timeout > 0) so that NaN, which compares false with everything, is refused too.
    if (!(timeout > 0) || !std::isfinite(timeout) || maximumResponseBytes < 1) throw detail::errors::incompleteBase();

    // The closing "/" matters to resolved() in request(), which drops whatever follows the last
    // slash: "notes" against "/v1" would give "/notes", against "/v1/" it gives "/v1/notes". An
    // empty path becomes "/", and "/v1//" becomes "/v1/".
    QString path = match.captured(5);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    path += QLatin1Char('/');

    const QUrl rebuilt = QUrl::fromEncoded((scheme + QLatin1String("://") + authority + path).toUtf8(), QUrl::StrictMode);
    if (!rebuilt.isValid() || rebuilt.isRelative()) throw detail::errors::invalidBase();

    auto state = std::make_shared<State>();
    state->apiBase = rebuilt;
    state->apiBaseText = rebuilt.toString(QUrl::FullyEncoded);
    state->credential = std::move(credential);
    state->timeout = timeout;
    state->maximum = maximumResponseBytes;
    m_state = std::move(state);
}

// toString() keeps a user, password, query or fragment, so the checks of the other constructor
// still see and refuse them. An invalid QUrl gives an empty string, which is refused as well.
NotesClient::NotesClient(const QUrl& apiBase, bool allowHTTPLoopback, double timeout, qint64 maximumResponseBytes,
                         Credential credential)
    : NotesClient(apiBase.toString(QUrl::FullyEncoded), allowHTTPLoopback, timeout, maximumResponseBytes, std::move(credential)) {
}

// The reference points into the shared State and lasts as long as some client or task holds it.
const QUrl& NotesClient::apiBase() const noexcept { return m_state->apiBase; }
double NotesClient::timeout() const noexcept { return m_state->timeout; }
qint64 NotesClient::maximum() const noexcept { return m_state->maximum; }

QString NotesClient::segment(const QString& text) {
    // "." and ".." consist of unreserved characters, so encoding would leave them as they are, and
    // resolving the path would then drop or climb a level: "notes/.." would address the base
    // itself.
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) throw detail::errors::emptyIdentifier();
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isUnreserved(c)) {
            out.append(QChar(c));
            continue;
        }
        // Text that is not valid UTF-16 (a lone surrogate) has no UTF-8 form.
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c)) {
            // The bounds test comes first, as a high surrogate in last place has no following unit
            // to read.
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) throw detail::errors::emptyIdentifier();
            length = 2;
        } else if (QChar::isLowSurrogate(c)) {
            throw detail::errors::emptyIdentifier();
        }
        // Both halves of a surrogate pair must be converted together. U+1F600 becomes
        // "%F0%9F%98%80", and "a/b" becomes "a%2Fb", which stays one path segment.
        for (const char byte : QStringView(text).mid(i, length).toUtf8()) {
            // char may be signed; without the cast a byte above 0x7F could give a negative index
            // into `hex`.
            const auto b = static_cast<unsigned char>(byte);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[b >> 4]));
            out.append(QLatin1Char(hex[b & 0xF]));
        }
        // Skips the low half of a pair; the loop's own ++i covers the first unit.
        i += length - 1;
    }
    return out;
}

std::optional<JSONValue> NotesClient::redact(const std::optional<JSONValue>& value, const QString& token) {
    if (!value) return std::nullopt;
    return redactValue(*value, token);
}

// Static, with its arguments taken by value, so the suspended task depends on no client object and
// no caller's variable. Result needs only a static fromJson() that reads the body bytes and throws
// JSONError for a bad one.
template <typename Result>
QCoro::Task<Result> NotesClient::request(std::shared_ptr<const State> state, Call call, std::stop_token stop) {
    if (stop.stop_requested()) throw CancelledError();

    std::optional<QString> credential;
    // Whatever the callback throws becomes one NotesAPIError, so the token store's own exceptions
    // do not reach the caller.
    try {
        credential = state->credential();
    } catch (...) {
        throw detail::errors::unreadableCredential();
    }
    if (!credential || isUnusableToken(*credential)) throw detail::errors::noCredential();
    const QString token = *credential;

    // Catches a stop requested while the credential callback was running.
    if (stop.stop_requested()) throw CancelledError();

    const QUrl relative(call.path, QUrl::StrictMode);
    if (!relative.isValid()) throw detail::errors::escapedBase();
    QUrl url = state->apiBase.resolved(relative);
    // Resolving can leave the base, for instance through a path that begins with "/" or holds
    // "..", and the bearer token would go along. The "/" at the end of apiBaseText keeps "/v1x"
    // from passing as "/v1/".
    if (!url.isValid() || !url.toString(QUrl::FullyEncoded).startsWith(state->apiBaseText)) throw detail::errors::escapedBase();
    if (!call.query.empty()) {
        // Every name and value is encoded outside the unreserved set, so
        // none can end its item or the query ("&", "=", "#", "+").
        QByteArray query;
        for (const QueryItem& item : call.query) {
            if (!query.isEmpty()) query += '&';
            query += QUrl::toPercentEncoding(item.name);
            // An absent value sends the bare name, while an empty one sends "name=". A search for
            // "a&b" is sent as "search=a%26b".
            if (item.value) query += '=' + QUrl::toPercentEncoding(*item.value);
        }
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        if (!url.isValid()) throw detail::errors::invalidQuery();
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Qt takes whole milliseconds as an int, and 0 would switch the timeout off. Rounding up turns
    // 0.0004 s into 1 ms, and 3,000,000 s is capped at 2,147,483,647 ms. The comparison is made in
    // double because converting an out-of-range double to int is undefined.
    const double milliseconds = std::ceil(state->timeout * 1000.0);
    request.setTransferTimeout(milliseconds >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                       : std::max(1, int(milliseconds)));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/json");
    if (call.body) request.setRawHeader("Content-Type", "application/json");
    if (call.idempotencyKey) {
        // Checked before the transfer exists, so a bad key means that nothing is sent.
        if (!isValidIdempotencyKey(*call.idempotencyKey)) throw detail::errors::invalidIdempotencyKey();
        request.setRawHeader("Idempotency-Key", call.idempotencyKey->toLatin1());
    }

    HTTPTransfer::Response response;
    {
        // The inner scope destroys the transfer as soon as it has answered, before any decoding.
        HTTPTransfer transfer(state->maximum);
        response = co_await transfer.run(std::move(request), call.method, std::move(call.body), stop);
    }
    if (stop.stop_requested()) throw CancelledError();

    // Statuses outside 200 to 299, redirects included, are handled as errors below.
    if (response.status >= 200 && response.status <= 299) {
        try {
            co_return Result::fromJson(response.body);
        } catch (const JSONError&) {
            throw detail::errors::invalidJson(response.status);
        }
    }

    // The service's error body, with the token taken out of every string
    // and key before anything is read from it.
    std::optional<JSONValue> decoded;
    // An error body that is not JSON, such as a proxy's HTML page, leaves `decoded` empty; the
    // caller then gets the defaults below with the real status.
    try {
        decoded = JSONValue::fromJson(response.body);
    } catch (const JSONError&) {}
    decoded = redact(decoded, token);
    QString code = QStringLiteral("request_failed");
    QString message = QStringLiteral("Notes request failed.");
    std::optional<JSONValue> details;
    if (const JSONValue::Object* body = decoded ? decoded->asObject() : nullptr) {
        const auto error = body->find(QStringLiteral("error"));
        if (error != body->end()) {
            // Each field is taken on its own merits: {"error":{"code":5,"message":"No"}} keeps
            // "request_failed" but uses "No". Details may be of any JSON kind.
            if (const JSONValue::Object* fields = error->second.asObject()) {
                if (auto it = fields->find(QStringLiteral("code")); it != fields->end() && it->second.string())
                    code = *it->second.string();
                if (auto it = fields->find(QStringLiteral("message")); it != fields->end() && it->second.string())
                    message = *it->second.string();
                if (auto it = fields->find(QStringLiteral("details")); it != fields->end()) details = it->second;
            }
        }
    }
    throw NotesAPIError(std::move(code), std::move(message), response.status, std::move(details));
}

// Not a coroutine itself: nothing here needs encoding that could fail, so it returns the task of
// request() directly. `limit` is sent as given, without a range check, and an empty but present
// cursor is still sent.
QCoro::Task<NotesPage> NotesClient::list(qint64 limit, std::optional<QString> cursor, bool includeDeleted,
                                         std::optional<QString> label, std::optional<QString> search,
                                         std::stop_token stop) const {
    Call call{"GET", QStringLiteral("notes"), std::nullopt, {}, std::nullopt};
    call.query.push_back({QStringLiteral("limit"), QString::number(limit)});
    if (cursor) call.query.push_back({QStringLiteral("cursor"), std::move(cursor)});
    if (includeDeleted) call.query.push_back({QStringLiteral("include_deleted"), QStringLiteral("1")});
    if (label) call.query.push_back({QStringLiteral("label"), std::move(label)});
    if (search) call.query.push_back({QStringLiteral("search"), std::move(search)});
    return request<NotesPage>(m_state, std::move(call), std::move(stop));
}

QCoro::Task<Note> NotesClient::get(QString id, std::stop_token stop) const {
    return sendGet(m_state, std::move(id), std::move(stop));
}

QCoro::Task<Note> NotesClient::sendGet(std::shared_ptr<const State> state, QString id, std::stop_token stop) {
    Call call{"GET", QStringLiteral("notes/") + segment(id), std::nullopt, {}, std::nullopt};
    co_return co_await request<Note>(std::move(state), std::move(call), std::move(stop));
}

QCoro::Task<Note> NotesClient::create(NoteInput input, std::optional<QString> idempotencyKey, std::stop_token stop) const {
    return sendCreate(m_state, std::move(input), std::move(idempotencyKey), std::move(stop));
}

// toJson() runs before request(), so an input that cannot be encoded throws before the token is
// read.
QCoro::Task<Note> NotesClient::sendCreate(std::shared_ptr<const State> state, NoteInput input, std::optional<QString> key,
                                          std::stop_token stop) {
    Call call{"POST", QStringLiteral("notes"), input.toJson(), {}, std::move(key)};
    co_return co_await request<Note>(std::move(state), std::move(call), std::move(stop));
}

QCoro::Task<Note> NotesClient::update(QString id, NoteInput input, std::optional<QString> idempotencyKey,
                                      std::stop_token stop) const {
    return sendUpdate(m_state, std::move(id), std::move(input), std::move(idempotencyKey), std::move(stop));
}

QCoro::Task<Note> NotesClient::sendUpdate(std::shared_ptr<const State> state, QString id, NoteInput input,
                                          std::optional<QString> key, std::stop_token stop) {
    // Encoded ahead of the input, so a bad id is reported first when both are bad.
    QString path = QStringLiteral("notes/") + segment(id);
    Call call{"PATCH", std::move(path), input.toJson(), {}, std::move(key)};
    co_return co_await request<Note>(std::move(state), std::move(call), std::move(stop));
}

QCoro::Task<NoteDeletion> NotesClient::deleteNote(QString id, std::optional<qint64> baseRevision,
                                                  std::optional<QString> idempotencyKey, std::stop_token stop) const {
    return sendDelete(m_state, std::move(id), baseRevision, std::move(idempotencyKey), std::move(stop));
}

QCoro::Task<NoteDeletion> NotesClient::sendDelete(std::shared_ptr<const State> state, QString id,
                                                  std::optional<qint64> baseRevision, std::optional<QString> key,
                                                  std::stop_token stop) {
    QString path = QStringLiteral("notes/") + segment(id);
    std::optional<QByteArray> body;
    // Without a revision the body stays absent, not "{}", and request() then sets no Content-Type.
    if (baseRevision) body = baseRevisionBody(*baseRevision);
    Call call{"DELETE", std::move(path), std::move(body), {}, std::move(key)};
    co_return co_await request<NoteDeletion>(std::move(state), std::move(call), std::move(stop));
}

QCoro::Task<Note> NotesClient::restore(QString id, std::optional<qint64> baseRevision, std::optional<QString> idempotencyKey,
                                       std::stop_token stop) const {
    return sendRestore(m_state, std::move(id), baseRevision, std::move(idempotencyKey), std::move(stop));
}

QCoro::Task<Note> NotesClient::sendRestore(std::shared_ptr<const State> state, QString id, std::optional<qint64> baseRevision,
                                           std::optional<QString> key, std::stop_token stop) {
    // "/restore" is added after encoding, so its slash separates segments while one inside the id
    // does not.
    QString path = QStringLiteral("notes/") + segment(id) + QStringLiteral("/restore");
    std::optional<QByteArray> body;
    if (baseRevision) body = baseRevisionBody(*baseRevision);
    Call call{"POST", std::move(path), std::move(body), {}, std::move(key)};
    co_return co_await request<Note>(std::move(state), std::move(call), std::move(stop));
}

QCoro::Task<ChangesPage> NotesClient::changes(std::optional<QString> cursor, qint64 limit, std::stop_token stop) const {
    Call call{"GET", QStringLiteral("changes"), std::nullopt, {}, std::nullopt};
    call.query.push_back({QStringLiteral("limit"), QString::number(limit)});
    if (cursor) call.query.push_back({QStringLiteral("cursor"), std::move(cursor)});
    return request<ChangesPage>(m_state, std::move(call), std::move(stop));
}

QCoro::Task<LabelsPage> NotesClient::labels(std::stop_token stop) const {
    return request<LabelsPage>(m_state, Call{"GET", QStringLiteral("labels"), std::nullopt, {}, std::nullopt}, std::move(stop));
}

QCoro::Task<LabelMutation> NotesClient::renameLabel(QString name, QString to, std::optional<QString> idempotencyKey,
                                                    std::stop_token stop) const {
    return sendRename(m_state, std::move(name), std::move(to), std::move(idempotencyKey), std::move(stop));
}

// The old name goes into the path and must pass segment(); the new one travels as JSON text in the
// body, so "." is refused as `name` but not by this code as `to`.
QCoro::Task<LabelMutation> NotesClient::sendRename(std::shared_ptr<const State> state, QString name, QString to,
                                                   std::optional<QString> key, std::stop_token stop) {
    QString path = QStringLiteral("labels/") + segment(name);
    QByteArray body;
    detail::ObjectWriter(body).text(QLatin1String("name"), to).finish();
    Call call{"PATCH", std::move(path), std::move(body), {}, std::move(key)};
    co_return co_await request<LabelMutation>(std::move(state), std::move(call), std::move(stop));
}

QCoro::Task<LabelMutation> NotesClient::deleteLabel(QString name, std::optional<QString> idempotencyKey,
                                                    std::stop_token stop) const {
    return sendDeleteLabel(m_state, std::move(name), std::move(idempotencyKey), std::move(stop));
}

QCoro::Task<LabelMutation> NotesClient::sendDeleteLabel(std::shared_ptr<const State> state, QString name,
                                                        std::optional<QString> key, std::stop_token stop) {
    Call call{"DELETE", QStringLiteral("labels/") + segment(name), std::nullopt, {}, std::move(key)};
    co_return co_await request<LabelMutation>(std::move(state), std::move(call), std::move(stop));
}

// The whole export arrives as one response, so the client's response limit has to be large enough
// for all of the notes together.
QCoro::Task<NotesExport> NotesClient::exportNotes(std::stop_token stop) const {
    return request<NotesExport>(m_state, Call{"POST", QStringLiteral("export"), std::nullopt, {}, std::nullopt}, std::move(stop));
}

} // namespace notes
