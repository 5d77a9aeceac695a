#pragma once

#include "FakeService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

// The notes service on a FakeService: notes with cursor paging, deleted
// notes on request, optimistic revisions with a 409 conflict that carries
// the current note, idempotent replays of mutations, the change feed,
// labels and the export, all in the service's JSON forms. Every route wants
// "Authorization: Bearer <token>" and answers 401 otherwise.
namespace vellora::test {

class FakeNotesRoutes {
public:
    // Routes are added below `prefix` ("/" gives "/notes", "/labels", …).
    explicit FakeNotesRoutes(FakeService& service, std::string token = "notes-token", std::string prefix = "/")
        : m_state(std::make_shared<State>()) {
        m_state->token = std::move(token);
        install(service, prefix);
    }

    // Adds a note as if it had been created earlier; returns its JSON form.
    // With `id` the note gets that identifier in place of a generated one.
    QJsonObject addNote(const QString& title, const QString& body = QString(), const QStringList& labels = {},
                        bool deleted = false, const QString& id = QString()) {
        std::lock_guard lock(m_state->mutex);
        QJsonObject input{{QStringLiteral("title"), title},
                          {QStringLiteral("bodyMarkdown"), body},
                          {QStringLiteral("labels"), QJsonArray::fromStringList(labels)}};
        QJsonObject note = m_state->create(input);
        if (!id.isEmpty()) {
            m_state->notes.back().insert(QStringLiteral("id"), id);
            note = m_state->notes.back();
            m_state->changes.back().insert(QStringLiteral("noteId"), id);
            m_state->changes.back().insert(QStringLiteral("note"), note);
        }
        if (deleted) {
            note.insert(QStringLiteral("deletedAt"), m_state->now());
            m_state->store(note);
        }
        return note;
    }

    std::vector<QJsonObject> notes() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->notes;
    }

    // Changes a stored note as a service-side writer would: its revision and
    // updatedAt move on and the change feed records `action` ("updated",
    // "deleted", "restored"). False when there is no such note.
    bool changeStored(const QString& id, const QString& action, const std::function<void(QJsonObject&)>& change) {
        std::lock_guard lock(m_state->mutex);
        const auto it = m_state->find(id);
        if (it == m_state->notes.end()) return false;
        change(*it);
        m_state->touch(*it);
        m_state->record(action, *it);
        return true;
    }
    // Marks a stored note deleted (the trash) or takes it out again.
    bool trashStored(const QString& id, bool trashed) {
        const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        return changeStored(id, trashed ? QStringLiteral("deleted") : QStringLiteral("restored"), [&](QJsonObject& note) {
            if (trashed)
                note.insert(QStringLiteral("deletedAt"), stamp);
            else
                note.remove(QStringLiteral("deletedAt"));
        });
    }

    // Stores the next note creation and then drops the connection halfway
    // through its answer: the note exists, the client hears nothing of it.
    // A replay under the same key is answered in full.
    void loseNextCreatedAnswer() {
        std::lock_guard lock(m_state->mutex);
        m_state->loseCreatedAnswer = true;
    }

    // Answers each later note creation only after `delay`, the note already
    // stored: a client that dies meanwhile never hears of it.
    void holdCreatedAnswers(std::chrono::milliseconds delay) {
        std::lock_guard lock(m_state->mutex);
        m_state->createdAnswerDelay = delay;
    }

    std::optional<QJsonObject> note(const QString& id) const {
        std::lock_guard lock(m_state->mutex);
        const auto it = m_state->find(id);
        if (it == m_state->notes.end()) return std::nullopt;
        return *it;
    }

    static FakeService::Response error(int status, const char* code, const char* message,
                                       const QJsonValue& details = QJsonValue::Undefined) {
        QJsonObject error{{QStringLiteral("code"), QLatin1String(code)}, {QStringLiteral("message"), QLatin1String(message)}};
        if (!details.isUndefined()) error.insert(QStringLiteral("details"), details);
        return json(status, QJsonObject{{QStringLiteral("error"), error}});
    }

private:
    using Request = FakeService::Request;
    using Response = FakeService::Response;

    static Response json(int status, const QJsonObject& object) {
        return Response::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
    }

    static QString qs(const std::string& text) { return QString::fromStdString(text); }

    static std::optional<std::string> param(const Request& request, const char* name) {
        const auto it = request.params.find(name);
        if (it == request.params.end()) return std::nullopt;
        return it->second;
    }

    struct State {
        std::mutex mutex;
        std::string token;
        std::vector<QJsonObject> notes;
        std::vector<QJsonObject> changes;
        std::map<std::string, Response> replies; // by idempotency key
        int nextNote = 1;
        int nextChange = 1;
        int nextExport = 1;
        qint64 clock = 0;
        std::chrono::milliseconds createdAnswerDelay{0};
        bool loseCreatedAnswer = false;

        QString now() {
            // A clock that moves forward on every change, so updatedAt always differs.
            return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(++clock).toString(Qt::ISODateWithMs);
        }

        std::vector<QJsonObject>::iterator find(const QString& id) {
            return std::find_if(notes.begin(), notes.end(),
                                [&](const QJsonObject& n) { return n.value(QStringLiteral("id")).toString() == id; });
        }

        void store(const QJsonObject& note) {
            auto it = find(note.value(QStringLiteral("id")).toString());
            if (it == notes.end())
                notes.push_back(note);
            else
                *it = note;
        }

        void record(const QString& action, const QJsonObject& note) {
            changes.push_back(QJsonObject{{QStringLiteral("sequence"), QString::number(nextChange++)},
                                          {QStringLiteral("noteId"), note.value(QStringLiteral("id"))},
                                          {QStringLiteral("action"), action},
                                          {QStringLiteral("note"), note}});
        }

        static QString hash(const QString& body) {
            return QString::fromLatin1(QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex());
        }

        // Applies the members of a NoteInput to `note`.
        static void apply(QJsonObject& note, const QJsonObject& input) {
            for (const char* key : {"clientId", "slug", "title", "bodyMarkdown", "frontmatterJson", "labels", "pinned",
                                    "archived", "source", "agentProvenanceJson"}) {
                const QJsonValue value = input.value(QLatin1String(key));
                if (!value.isUndefined()) note.insert(QLatin1String(key), value);
            }
            const QJsonValue folder = input.value(QStringLiteral("folder"));
            if (folder.isNull())
                note.remove(QStringLiteral("folder"));
            else if (!folder.isUndefined())
                note.insert(QStringLiteral("folder"), folder);
            note.insert(QStringLiteral("contentHash"), hash(note.value(QStringLiteral("bodyMarkdown")).toString()));
        }

        QJsonObject create(const QJsonObject& input) {
            const QString stamp = now();
            QJsonObject note{{QStringLiteral("id"), QStringLiteral("note-%1").arg(nextNote++)},
                             {QStringLiteral("tenantId"), QStringLiteral("tenant-1")},
                             {QStringLiteral("title"), QString()},
                             {QStringLiteral("bodyMarkdown"), QString()},
                             {QStringLiteral("frontmatterJson"), QJsonObject()},
                             {QStringLiteral("labels"), QJsonArray()},
                             {QStringLiteral("pinned"), false},
                             {QStringLiteral("archived"), false},
                             {QStringLiteral("revision"), 1},
                             {QStringLiteral("source"), QStringLiteral("api")},
                             {QStringLiteral("agentProvenanceJson"), QJsonObject()},
                             {QStringLiteral("createdAt"), stamp},
                             {QStringLiteral("updatedAt"), stamp}};
            apply(note, input);
            notes.push_back(note);
            record(QStringLiteral("created"), note);
            return note;
        }

        void touch(QJsonObject& note) {
            note.insert(QStringLiteral("revision"), note.value(QStringLiteral("revision")).toInteger() + 1);
            note.insert(QStringLiteral("updatedAt"), now());
        }

        std::optional<Response> authorize(const Request& request) const {
            if (request.header("Authorization") == "Bearer " + token) return std::nullopt;
            return error(401, "unauthorized", "Sign in.");
        }
    };

    // Runs a mutation once per idempotency key: a repeated key gets the
    // first answer again without changing anything.
    template <typename Body>
    static Response idempotent(State& state, const Request& request, Body&& body) {
        const std::string key = request.header("Idempotency-Key");
        if (!key.empty()) {
            if (auto it = state.replies.find(key); it != state.replies.end()) return it->second;
        }
        Response response = body();
        if (!key.empty() && response.status < 300) state.replies.emplace(key, response);
        return response;
    }

    static std::optional<QJsonObject> bodyObject(const Request& request) {
        if (request.body.empty()) return QJsonObject();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
        return document.object();
    }

    static std::optional<Response> revisionConflict(const QJsonObject& note, const QJsonObject& body) {
        const QJsonValue base = body.value(QStringLiteral("baseRevision"));
        if (base.isUndefined() || base.toInteger() == note.value(QStringLiteral("revision")).toInteger()) return std::nullopt;
        return error(409, "revision_conflict", "This note changed since it was opened.",
                     QJsonObject{{QStringLiteral("current"), note}});
    }

    // One idempotent change of an existing note whose body, when it names a
    // base revision, names the current one; `change` gets the note and body.
    template <typename Change>
    static Response changeNote(State& state, const Request& request, const QString& id, Change&& change) {
        return idempotent(state, request, [&]() -> Response {
            const auto it = state.find(id);
            if (it == state.notes.end()) return error(404, "not_found", "This note does not exist.");
            const auto body = bodyObject(request);
            if (!body) return error(400, "invalid_json", "The body is not a JSON object.");
            if (auto conflict = revisionConflict(*it, *body)) return *conflict;
            return change(*it, *body);
        });
    }

    void install(FakeService& service, const std::string& prefix) {
        const std::shared_ptr<State> state = m_state;
        // Each route: authorize, then run `handler` under the state's lock.
        const auto route = [&service, state](const char* method, const std::string& pattern, auto handler) {
            const std::regex compiled(pattern);
            service.on(method, pattern, [state, compiled, handler](const Request& request) -> Response {
                std::lock_guard lock(state->mutex);
                if (auto refused = state->authorize(request)) return *refused;
                std::smatch match;
                std::regex_match(request.path, match, compiled);
                return handler(*state, request, match.size() > 1 ? qs(match[1].str()) : QString());
            });
        };

        route("GET", prefix + "notes", [](State& s, const Request& request, const QString&) -> Response {
            const std::string limitText = param(request, "limit").value_or("50");
            int limit = 0;
            try {
                limit = std::stoi(limitText);
            } catch (...) {
                return error(400, "invalid_limit", "The limit must be a number.");
            }
            if (limit < 1) return error(400, "invalid_limit", "The limit must be at least 1.");
            limit = std::min(limit, 100);
            std::size_t offset = 0;
            if (auto cursor = param(request, "cursor")) {
                if (cursor->rfind("offset-", 0) != 0) return error(400, "invalid_cursor", "Unknown cursor.");
                offset = std::stoul(cursor->substr(7));
            }
            const bool deleted = param(request, "include_deleted") == std::optional<std::string>("1");
            const auto label = param(request, "label");
            const auto search = param(request, "search");
            std::vector<QJsonObject> matching;
            for (const QJsonObject& note : s.notes) {
                if (!deleted && note.contains(QStringLiteral("deletedAt"))) continue;
                if (label && !note.value(QStringLiteral("labels")).toArray().contains(qs(*label))) continue;
                if (search && !note.value(QStringLiteral("title")).toString().contains(qs(*search), Qt::CaseInsensitive)
                    && !note.value(QStringLiteral("bodyMarkdown")).toString().contains(qs(*search), Qt::CaseInsensitive))
                    continue;
                matching.push_back(note);
            }
            QJsonArray data;
            const std::size_t end = std::min(matching.size(), offset + std::size_t(limit));
            for (std::size_t i = offset; i < end; ++i) data.append(matching[i]);
            QJsonObject page{{QStringLiteral("data"), data}, {QStringLiteral("hasMore"), end < matching.size()}};
            if (end < matching.size()) page.insert(QStringLiteral("nextCursor"), QStringLiteral("offset-%1").arg(end));
            return json(200, page);
        });

        route("GET", prefix + "notes/(.+)", [](State& s, const Request&, const QString& id) -> Response {
            const auto it = s.find(id);
            if (it == s.notes.end()) return error(404, "not_found", "This note does not exist.");
            return json(200, *it);
        });

        route("POST", prefix + "notes", [](State& s, const Request& request, const QString&) -> Response {
            Response answer = idempotent(s, request, [&]() -> Response {
                const auto body = bodyObject(request);
                if (!body) return error(400, "invalid_json", "The body is not a JSON object.");
                return json(201, s.create(*body));
            });
            answer.delay = s.createdAnswerDelay;
            answer.truncate = std::exchange(s.loseCreatedAnswer, false);
            return answer;
        });

        route("PATCH", prefix + "notes/(.+)", [](State& s, const Request& request, const QString& id) -> Response {
            return changeNote(s, request, id, [&](QJsonObject& note, const QJsonObject& body) -> Response {
                State::apply(note, body);
                s.touch(note);
                s.record(QStringLiteral("updated"), note);
                return json(200, note);
            });
        });

        route("DELETE", prefix + "notes/(.+)", [](State& s, const Request& request, const QString& id) -> Response {
            return changeNote(s, request, id, [&](QJsonObject& note, const QJsonObject&) -> Response {
                note.insert(QStringLiteral("deletedAt"), s.now());
                s.touch(note);
                s.record(QStringLiteral("deleted"), note);
                return json(200, QJsonObject{{QStringLiteral("deleted"), true},
                                             {QStringLiteral("id"), id},
                                             {QStringLiteral("revision"), note.value(QStringLiteral("revision"))}});
            });
        });

        route("POST", prefix + "notes/(.+)/restore", [](State& s, const Request& request, const QString& id) -> Response {
            return changeNote(s, request, id, [&](QJsonObject& note, const QJsonObject&) -> Response {
                note.remove(QStringLiteral("deletedAt"));
                s.touch(note);
                s.record(QStringLiteral("restored"), note);
                return json(200, note);
            });
        });

        route("GET", prefix + "changes", [](State& s, const Request& request, const QString&) -> Response {
            const int limit = std::max(1, std::min(100, std::atoi(param(request, "limit").value_or("50").c_str())));
            const long after = std::atol(param(request, "cursor").value_or("0").c_str());
            QJsonArray changes;
            QString cursor = QString::number(after);
            bool more = false;
            for (const QJsonObject& change : s.changes) {
                if (change.value(QStringLiteral("sequence")).toString().toLong() <= after) continue;
                if (changes.size() == limit) {
                    more = true;
                    break;
                }
                changes.append(change);
                cursor = change.value(QStringLiteral("sequence")).toString();
            }
            return json(200, QJsonObject{{QStringLiteral("changes"), changes},
                                         {QStringLiteral("cursor"), cursor},
                                         {QStringLiteral("hasMore"), more}});
        });

        route("GET", prefix + "labels", [](State& s, const Request&, const QString&) -> Response {
            std::map<QString, qint64> counts;
            for (const QJsonObject& note : s.notes) {
                if (note.contains(QStringLiteral("deletedAt"))) continue;
                for (const QJsonValue label : note.value(QStringLiteral("labels")).toArray()) ++counts[label.toString()];
            }
            QJsonArray data;
            for (const auto& [name, count] : counts)
                data.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("count"), count}});
            return json(200, QJsonObject{{QStringLiteral("data"), data}});
        });

        // Renames (`to` given) or removes a label on every note that has it.
        const auto relabel = [](State& s, const QString& name, const std::optional<QString>& to) {
            qint64 updated = 0;
            for (QJsonObject& note : s.notes) {
                QStringList labels = note.value(QStringLiteral("labels")).toVariant().toStringList();
                if (!labels.contains(name)) continue;
                labels.removeAll(name);
                if (to && !labels.contains(*to)) labels.append(*to);
                note.insert(QStringLiteral("labels"), QJsonArray::fromStringList(labels));
                s.touch(note);
                s.record(QStringLiteral("updated"), note);
                ++updated;
            }
            return json(200, QJsonObject{{QStringLiteral("updated"), updated}});
        };

        route("PATCH", prefix + "labels/(.+)", [relabel](State& s, const Request& request, const QString& name) -> Response {
            return idempotent(s, request, [&]() -> Response {
                const auto body = bodyObject(request);
                if (!body || !body->value(QStringLiteral("name")).isString())
                    return error(400, "invalid_label", "A new label name is required.");
                const QString to = body->value(QStringLiteral("name")).toString();
                if (to.isEmpty()) return error(400, "invalid_label", "A new label name is required.");
                return relabel(s, name, to);
            });
        });

        route("DELETE", prefix + "labels/(.+)", [relabel](State& s, const Request& request, const QString& name) -> Response {
            return idempotent(s, request, [&]() -> Response { return relabel(s, name, std::nullopt); });
        });

        route("POST", prefix + "export", [](State& s, const Request&, const QString&) -> Response {
            QJsonArray notes;
            for (const QJsonObject& note : s.notes) {
                if (!note.contains(QStringLiteral("deletedAt"))) notes.append(note);
            }
            return json(200, QJsonObject{{QStringLiteral("exportId"), QStringLiteral("export-%1").arg(s.nextExport++)},
                                         {QStringLiteral("notes"), notes}});
        });
    }

    std::shared_ptr<State> m_state;
};

} // namespace vellora::test
