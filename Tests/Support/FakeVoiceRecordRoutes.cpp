/*
 * Answers voice session calls and presigned uploads from memory, so a test can take a client
 * through recording and upload. A part normally passes through create, registerSource, authorize,
 * put and complete, and each step leaves in the shared State what a later one looks up: the
 * session, the manifest, the authorized headers, the stored bytes. The two entry points, voice and
 * put, run the test's hook first and then hold one mutex while they work out the answer. The
 * public methods reach the same State from the test's side, to inspect it or to script it.
 */
#include "FakeVoiceRecordRoutes.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <mutex>
#include <regex>
#include <vector>

namespace vellora::test {

namespace {

using Response = FakeService::Response;

std::string json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(); }

Response answer(int status, const QJsonObject& object) { return Response::json(status, json(object)); }

// The code doubles as the message, so a 404 reads
// {"error":{"code":"not_found","message":"not_found"}}.
Response refusal(int status, const char* code) {
    return answer(status, QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), QLatin1String(code)},
                                                                            {QStringLiteral("message"), QLatin1String(code)}}}});
}

QString nowText(qint64 secondsAhead = 0) {
    return QDateTime::currentDateTimeUtc().addSecs(secondsAhead).toString(Qt::ISODateWithMs);
}

// The digest comes out as 64 lower-case hex digits. complete compares it as text, so a manifest
// that spells its sha256 in upper case does not match.
std::string sha256Hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

std::string lowerCase(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Gives nullopt for an empty body, for malformed JSON and for valid JSON that is not an object,
// such as an array; callers turn that into a 400.
std::optional<QJsonObject> bodyObject(const FakeService::Request& request) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body));
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

struct Source {
    // The registration body exactly as received. It is kept whole because registerSource compares
    // a repeated registration against all of it.
    QJsonObject manifest;
    bool verified = false;
    QString verifiedAt;

    QJsonObject toJson(const QString& sessionID) const {
        QJsonObject o{{QStringLiteral("id"), manifest.value(QStringLiteral("sourceId"))},
                      {QStringLiteral("sessionId"), sessionID},
                      {QStringLiteral("ordinal"), manifest.value(QStringLiteral("ordinal"))},
                      {QStringLiteral("byteLength"), manifest.value(QStringLiteral("byteLength"))},
                      {QStringLiteral("sha256"), manifest.value(QStringLiteral("sha256"))},
                      {QStringLiteral("contentType"), manifest.value(QStringLiteral("contentType"))},
                      {QStringLiteral("state"), verified ? QStringLiteral("verified") : QStringLiteral("pending")}};
        if (verified) {
            // Takes 44 bytes off the length and counts two bytes per sample: a byteLength of 32044
            // gives (32044 - 44) / 2 = 16000. The manifest's length can be used because complete
            // has by then matched it against the stored bytes.
            o.insert(QStringLiteral("sampleCount"), (manifest.value(QStringLiteral("byteLength")).toInteger() - 44) / 2);
            o.insert(QStringLiteral("verifiedAt"), verifiedAt);
        }
        return o;
    }
};

struct Session {
    QJsonObject record;
    std::vector<Source> sources;

    // The pointer leads into the vector, so a later push_back may leave it dangling. Use it only
    // under the lock and before another source is added.
    Source* source(const QString& id) {
        for (Source& s : sources)
            if (s.manifest.value(QStringLiteral("sourceId")).toString() == id) return &s;
        return nullptr;
    }
    QJsonArray sourceList() const {
        QJsonArray list;
        for (const Source& s : sources) list.append(s.toJson(record.value(QStringLiteral("id")).toString()));
        return list;
    }
};

} // namespace

// Shared by the routes object and the handlers registered on the service. The mutex guards the
// maps and the two callbacks; the three strings are set before the handlers are registered and
// then only read, so they need no lock.
struct FakeVoiceRecordRoutes::State {
    std::string token;
    std::string tenantID;
    std::string bucketHost;

    mutable std::mutex mutex;
    std::map<QString, Session> sessions;
    // Maps operationId to session id. create writes it together with sessions and nothing erases
    // from either, so an id found here has a session.
    std::map<QString, QString> sessionOfOperation;
    std::map<std::string, std::string> objects;
    // The headers of the latest authorization for each storage path. put demands exactly these, so
    // a new authorization for a part replaces the earlier one.
    std::map<std::string, std::map<std::string, std::string>> authorizedHeaders;
    std::function<void(Authorization&)> edit;
    std::function<void(const FakeService::Request&)> hook;

    std::string objectPath(const QString& sessionID, const QString& sourceID) const {
        // This string is also the key of objects and authorizedHeaders, and put looks both up by
        // the request path. A change of format must therefore still match the PUT pattern
        // registered in the constructor.
        return "/voice/v1/" + tenantID + "/" + sessionID.toStdString() + "/" + sourceID.toStdString() + ".wav";
    }

    void runHook(const FakeService::Request& request) {
        // The hook is copied under the lock but called outside it. The mutex is not recursive, so
        // a hook that calls storeObject or setSessionState would deadlock if the lock were still
        // held.
        std::function<void(const FakeService::Request&)> copy;
        {
            std::lock_guard lock(mutex);
            copy = hook;
        }
        if (copy) copy(request);
    }

    Response voice(const FakeService::Request& request) {
        // Runs before the token check, so the hook also sees requests that are then refused with
        // 401.
        runHook(request);
        if (request.header("Authorization") != "Bearer " + token) return refusal(401, "unauthorized");
        // Held for the rest of the request. The handlers called below rely on it and must not lock
        // the mutex themselves.
        std::lock_guard lock(mutex);
        static const std::regex sessionsPath("/api/v1/voice/sessions");
        static const std::regex sessionPath("/api/v1/voice/sessions/([^/]+)(/[^/]+)?");
        static const std::regex sourcesPath("/api/v1/voice/sessions/([^/]+)/sources");
        static const std::regex sourcePath("/api/v1/voice/sessions/([^/]+)/sources/([^/]+)/(complete|upload)");
        static const std::regex changesPath("/api/v1/voice/sessions/([^/]+)/changes");
        static const std::regex undoPath("/api/v1/voice/sessions/([^/]+)/changes/([^/]+)/undo");
        std::smatch match;
        // Only this path looks at the method; the routes below are chosen by path alone.
        if (std::regex_match(request.path, sessionsPath)) return request.method == "POST" ? create(request) : list();
        if (std::regex_match(request.path, match, sourcesPath)) return registerSource(request, QString::fromStdString(match[1]));
        if (std::regex_match(request.path, match, sourcePath)) {
            const QString sessionID = QString::fromStdString(match[1]);
            const QString sourceID = QString::fromStdString(match[2]);
            // The pattern admits just "complete" and "upload" here, so whatever is not the first
            // is the second.
            return match[3] == "complete" ? complete(sessionID, sourceID) : authorize(sessionID, sourceID);
        }
        if (std::regex_match(request.path, match, changesPath)) {
            if (!sessions.count(QString::fromStdString(match[1]))) return refusal(404, "not_found");
            return answer(200, QJsonObject{{QStringLiteral("data"), QJsonArray()}, {QStringLiteral("hasMore"), false}});
        }
        if (std::regex_match(request.path, match, undoPath)) return undo(request, QString::fromStdString(match[1]), match[2]);
        // Must come after the sources and changes routes. This pattern also matches ".../sources"
        // and ".../changes", and action would answer those with 404 as unknown names.
        if (std::regex_match(request.path, match, sessionPath)) {
            const auto it = sessions.find(QString::fromStdString(match[1]));
            if (it == sessions.end()) return refusal(404, "not_found");
            if (!match[2].matched) return snapshot(it->second);
            // The second group includes its slash, so "/cancel" is cut to "cancel" before the
            // lookup.
            return action(it->second, match[2].str().substr(1));
        }
        return refusal(404, "not_found");
    }

    Response create(const FakeService::Request& request) {
        const auto body = bodyObject(request);
        if (!body) return refusal(400, "invalid_request");
        const QString operation = body->value(QStringLiteral("operationId")).toString();
        // A repeated operationId gets the existing session with 200 instead of 201. The record is
        // returned as it stands now, with any later state and revision, and the new body is not
        // compared with the first one.
        if (const auto known = sessionOfOperation.find(operation); known != sessionOfOperation.end())
            return answer(200, QJsonObject{{QStringLiteral("session"), sessions[known->second].record}});
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Session session;
        session.record = QJsonObject{{QStringLiteral("id"), id},
                                     {QStringLiteral("operationId"), operation},
                                     {QStringLiteral("mode"), body->value(QStringLiteral("mode"))},
                                     {QStringLiteral("language"), body->value(QStringLiteral("language"))},
                                     {QStringLiteral("instructions"), body->value(QStringLiteral("instructions"))},
                                     {QStringLiteral("state"), QStringLiteral("capturing")},
                                     {QStringLiteral("revision"), 1},
                                     {QStringLiteral("eventSequence"), 1},
                                     {QStringLiteral("sourceBytes"), 0},
                                     {QStringLiteral("sourceSamples"), 0},
                                     {QStringLiteral("createdAt"), nowText()},
                                     {QStringLiteral("updatedAt"), nowText()}};
        sessions[id] = session;
        sessionOfOperation[operation] = id;
        return answer(201, QJsonObject{{QStringLiteral("session"), session.record}});
    }

    Response list() const {
        QJsonArray page;
        // The map is ordered by session id, and ids are random UUIDs, so the page does not follow
        // creation order.
        for (const auto& [id, session] : sessions) page.append(session.record);
        return answer(200, QJsonObject{{QStringLiteral("sessions"), page}, {QStringLiteral("hasMore"), false}});
    }

    static Response snapshot(const Session& session) {
        return answer(200, QJsonObject{{QStringLiteral("session"), session.record},
                                       {QStringLiteral("sources"), session.sourceList()},
                                       {QStringLiteral("job"), QJsonValue::Null}});
    }

    // The current state is not consulted: each known name sets its target state and raises the
    // revision, even on a repeat. A new session at revision 1 that is cancelled and then retried
    // ends as "queued" at revision 3.
    static Response action(Session& session, const std::string& name) {
        static const std::map<std::string, QString> states{{"close-input", QStringLiteral("queued")},
                                                           {"cancel", QStringLiteral("cancelled")},
                                                           {"retry", QStringLiteral("queued")},
                                                           {"resume", QStringLiteral("queued")}};
        const auto state = states.find(name);
        if (state == states.end()) return refusal(404, "not_found");
        session.record.insert(QStringLiteral("state"), state->second);
        session.record.insert(QStringLiteral("revision"), session.record.value(QStringLiteral("revision")).toInteger() + 1);
        session.record.insert(QStringLiteral("updatedAt"), nowText());
        return answer(200, QJsonObject{{QStringLiteral("session"), session.record}});
    }

    // The batch id is echoed without a lookup, since no changes are kept here; the session must
    // exist and the body must be a JSON object.
    Response undo(const FakeService::Request& request, const QString& sessionID, const std::string& batch) {
        if (!sessions.count(sessionID)) return refusal(404, "not_found");
        const auto body = bodyObject(request);
        if (!body) return refusal(400, "invalid_request");
        return answer(200, QJsonObject{{QStringLiteral("schemaVersion"), 1},
                                       {QStringLiteral("batchID"), QString::fromStdString(batch)},
                                       {QStringLiteral("sessionID"), sessionID},
                                       {QStringLiteral("operationId"), body->value(QStringLiteral("operationId"))},
                                       {QStringLiteral("createdAt"), nowText()},
                                       {QStringLiteral("changes"), QJsonArray()}});
    }

    Response registerSource(const FakeService::Request& request, const QString& sessionID) {
        const auto it = sessions.find(sessionID);
        if (it == sessions.end()) return refusal(404, "not_found");
        const auto manifest = bodyObject(request);
        if (!manifest) return refusal(400, "invalid_request");
        Session& session = it->second;
        const QString sourceID = manifest->value(QStringLiteral("sourceId")).toString();
        if (Source* known = session.source(sourceID)) {
            // The whole manifests are compared, so one differing or additional field is a
            // conflict, while key order does not matter. An identical repeat gets the source in
            // its current state, which may already be verified.
            if (known->manifest != *manifest) return refusal(409, "source_conflict");
            return answer(200, QJsonObject{{QStringLiteral("source"), known->toJson(sessionID)}});
        }
        session.sources.push_back(Source{*manifest, false, {}});
        return answer(201, QJsonObject{{QStringLiteral("source"), session.sources.back().toJson(sessionID)}});
    }

    Response complete(const QString& sessionID, const QString& sourceID) {
        const auto it = sessions.find(sessionID);
        // An unknown session and an unknown source both end as a null pointer and share one 404.
        Source* source = it == sessions.end() ? nullptr : it->second.source(sourceID);
        if (!source) return refusal(404, "not_found");
        // A verified source skips the checks, so repeating the call returns the same verifiedAt. A
        // refusal below leaves the source pending, and completion can be tried again.
        if (!source->verified) {
            const auto stored = objects.find(objectPath(sessionID, sourceID));
            if (stored == objects.end()) return refusal(404, "source_not_uploaded");
            const auto& manifest = source->manifest;
            if (static_cast<qint64>(stored->second.size()) != manifest.value(QStringLiteral("byteLength")).toInteger()
                || sha256Hex(stored->second) != manifest.value(QStringLiteral("sha256")).toString().toStdString())
                return refusal(422, "source_mismatch");
            source->verified = true;
            source->verifiedAt = nowText();
        }
        return answer(200, QJsonObject{{QStringLiteral("source"), source->toJson(sessionID)}});
    }

    Response authorize(const QString& sessionID, const QString& sourceID) {
        const auto it = sessions.find(sessionID);
        Source* source = it == sessions.end() ? nullptr : it->second.source(sourceID);
        if (!source) return refusal(404, "not_found");
        const std::string path = objectPath(sessionID, sourceID);
        // The manifest holds the digest as hex, but the checksum header carries the raw 32 bytes
        // in Base64, so it is decoded here and encoded again below.
        const QByteArray digest = QByteArray::fromHex(source->manifest.value(QStringLiteral("sha256")).toString().toLatin1());
        Authorization authorization;
        authorization.method = "PUT";
        // The signature is the SHA-256 of the path: 64 hex digits that stay the same for a given
        // part. The signed names, separated by an encoded semicolon, are the six headers below
        // plus host.
        authorization.url = "https://" + bucketHost + path
                            + "?X-Amz-Algorithm=AWS4-HMAC-SHA256"
                              "&X-Amz-Credential=AKIAFAKE%2F20260101%2Feu-west-1%2Fs3%2Faws4_request"
                              "&X-Amz-Date=20260101T000000Z&X-Amz-Expires=300"
                              "&X-Amz-SignedHeaders=content-length%3Bcontent-type%3Bhost%3Bif-none-match%3B"
                              "x-amz-checksum-sha256%3Bx-amz-expected-bucket-owner%3Bx-amz-server-side-encryption"
                              "&X-Amz-Signature="
                            + sha256Hex(path);
        authorization.headers = {
            {"content-length", std::to_string(source->manifest.value(QStringLiteral("byteLength")).toInteger())},
            {"content-type", "audio/wav"},
            {"if-none-match", "*"},
            {"x-amz-server-side-encryption", "AES256"},
            {"x-amz-checksum-sha256", digest.toBase64().toStdString()},
            {"x-amz-expected-bucket-owner", "123456789012"}};
        authorization.expiresAt = nowText(300).toStdString();
        // Runs with the mutex held, unlike the hook, so the callback must not call methods of the
        // routes object that lock.
        if (edit) edit(authorization);
        // Saved after the edit, so put enforces the edited headers. An edit must keep names in
        // lower case, because put lowers only the sent names, and must keep content-length and
        // x-amz-checksum-sha256, which put reads with at(). The key remains the original path even
        // if the edit changes the URL.
        authorizedHeaders[path] = authorization.headers;

        QJsonObject headers;
        for (const auto& [name, value] : authorization.headers)
            headers.insert(QString::fromStdString(name), QString::fromStdString(value));
        return answer(200,
                      QJsonObject{{QStringLiteral("upload"),
                                   QJsonObject{{QStringLiteral("method"), QString::fromStdString(authorization.method)},
                                               {QStringLiteral("url"), QString::fromStdString(authorization.url)},
                                               {QStringLiteral("headers"), headers},
                                               {QStringLiteral("expiresAt"), QString::fromStdString(authorization.expiresAt)}}}});
    }

    Response put(const FakeService::Request& request) {
        runHook(request);
        std::lock_guard lock(mutex);
        const auto authorized = authorizedHeaders.find(request.path);
        if (authorized == authorizedHeaders.end()) return Response::json(403, "");
        for (const auto& [name, value] : authorized->second) {
            const auto sent = std::count_if(request.headers.begin(), request.headers.end(),
                                            [&](const auto& header) { return lowerCase(header.first) == name; });
            // A header that is missing or sent twice fails the count, and a differing value fails
            // the comparison; additional headers are ignored.
            if (sent != 1 || request.header(name) != value) return Response::json(403, "");
        }
        const QByteArray checksum =
            QCryptographicHash::hash(QByteArray::fromStdString(request.body), QCryptographicHash::Sha256).toBase64();
        // The sent headers already match the authorized ones, so this tests the body itself
        // against the promised length and digest. It comes before the 412 check, so a damaged body
        // gets 400 even when the object exists.
        if (std::to_string(request.body.size()) != authorized->second.at("content-length")
            || checksum.toStdString() != authorized->second.at("x-amz-checksum-sha256"))
            return Response::json(400, "");
        // Identical bytes are refused as well. Bytes placed by storeObject count too, so even a
        // client's first PUT can get 412.
        if (objects.count(request.path)) return Response::json(412, "");
        objects[request.path] = request.body;
        return Response::json(200, "");
    }
};

FakeVoiceRecordRoutes::FakeVoiceRecordRoutes(FakeService& service, std::string token, std::string tenantID,
                                             std::string bucketHost)
    : m_state(std::make_shared<State>()) {
    m_state->token = std::move(token);
    m_state->tenantID = std::move(tenantID);
    m_state->bucketHost = std::move(bucketHost);
    // The handlers hold the State by shared_ptr, so it outlives this object for as long as the
    // service keeps them. They are registered last, so no request can find the strings unset.
    const auto voice = [state = m_state](const FakeService::Request& request) { return state->voice(request); };
    service.on("GET", "/api/v1/voice/.*", voice);
    service.on("POST", "/api/v1/voice/.*", voice);
    service.on("PUT", "/voice/v1/.*", [state = m_state](const FakeService::Request& request) { return state->put(request); });
}

FakeVoiceRecordRoutes::~FakeVoiceRecordRoutes() = default;

// Read without the lock because the constructor alone writes it.
const std::string& FakeVoiceRecordRoutes::bucketHost() const { return m_state->bucketHost; }

std::string FakeVoiceRecordRoutes::objectPath(const std::string& sessionID, const std::string& sourceID) const {
    return m_state->objectPath(QString::fromStdString(sessionID), QString::fromStdString(sourceID));
}

void FakeVoiceRecordRoutes::editAuthorizations(std::function<void(Authorization&)> edit) {
    std::lock_guard lock(m_state->mutex);
    // Applies from the next authorization on; headers already recorded for a path stay as they
    // are. An empty function turns editing off.
    m_state->edit = std::move(edit);
}

void FakeVoiceRecordRoutes::beforeAnswer(std::function<void(const FakeService::Request&)> hook) {
    std::lock_guard lock(m_state->mutex);
    // A request that has already copied the previous hook still runs that one.
    m_state->hook = std::move(hook);
}

std::optional<std::string> FakeVoiceRecordRoutes::storedObject(const std::string& path) const {
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->objects.find(path);
    if (it == m_state->objects.end()) return std::nullopt;
    // Returns a copy, so the caller holds no reference into a map that the service's threads may
    // change.
    return it->second;
}

void FakeVoiceRecordRoutes::storeObject(const std::string& path, std::string bytes) {
    std::lock_guard lock(m_state->mutex);
    // Overwrites without the checks put makes, so a test can place bytes that differ from the
    // manifest and have complete answer 422.
    m_state->objects[path] = std::move(bytes);
}

std::size_t FakeVoiceRecordRoutes::sessionCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->sessions.size();
}

void FakeVoiceRecordRoutes::setSessionState(const std::string& sessionID, const std::string& state) {
    std::lock_guard lock(m_state->mutex);
    // Throws std::out_of_range for an unknown session. Unlike action, it leaves revision and
    // updatedAt unchanged, and it accepts any text as the state.
    m_state->sessions.at(QString::fromStdString(sessionID)).record.insert(QStringLiteral("state"), QString::fromStdString(state));
}

} // namespace vellora::test
