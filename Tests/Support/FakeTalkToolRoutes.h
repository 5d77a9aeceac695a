/*
 * Plays the server side of tool calls: a posted call is checked for its token, counted, possibly
 * held back, and then either refused by a scripted failure, replayed from its stored receipt or
 * run against the notes library. Running a call leaves behind a Call record, with a closure that
 * can revert it, and a receipt; later undo calls, repeats and the session listing are all answered
 * from these. The test's setters and the service's threads meet in one State under one mutex. The
 * handlers share ownership of that State, but hold the notes library by plain pointer, so the
 * library has to outlive the requests.
 */
#pragma once

#include "FakeNotesRoutes.h"
#include "FakeRealtimeRoutes.h"
#include "FakeService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The assistant's tool calls on the realtime voice API, run against a
// FakeNotesRoutes library: writing tools and "undo_change" change its notes,
// each call id is applied at most once (a repeat is answered again as
// "replayed"), and the session's listing shows every call with whether it
// can still be undone. Failures can be scripted per request (a status with
// an error code and retry-after, or a dropped answer that the client sees
// as offline), and the next writing call can be cut off ("interrupted").
// Installed after FakeRealtimeRoutes, whose tool routes it replaces.
namespace vellora::test {

class FakeTalkToolRoutes {
public:
    // One scripted refusal, used up by one authorized request. With drop set, the status, code and
    // retry-after are ignored.
    struct Failure {
        int status = 503;
        std::optional<std::string> code;
        std::optional<std::string> retryAfter{};
        // Drops the answer after its headers: the client sees no answer.
        bool drop = false;
        // The call is carried out before the failure is answered.
        bool afterApplying = false;
    };

    struct Call {
        std::string callId;
        std::string name;
        std::string arguments;
        // "applied" is also the state of calls that change nothing, such as read_note.
        std::string state; // "applied", "failed"
        std::vector<std::string> noteIDs;
        bool created = false;
        // The call id of the undo_change that reverted this call; once set, a further undo is
        // refused.
        std::optional<std::string> undoneBy;
        std::function<void()> revert; // none: nothing to undo
    };

    FakeTalkToolRoutes(FakeService& service, FakeNotesRoutes& notes, std::string token) : m_state(std::make_shared<State>()) {
        m_state->token = std::move(token);
        m_state->notes = &notes;
        install(service);
    }

    // Answers the next tool-call requests with these failures, in order.
    void fail(std::vector<Failure> failures) {
        std::lock_guard lock(m_state->mutex);
        for (auto& f : failures) m_state->failures.push_back(std::move(f));
    }
    // The next call is carried out and then answered as cut off.
    void interruptNext() {
        std::lock_guard lock(m_state->mutex);
        // Stays armed until a call has run and ended as "applied". Replays, failed calls and
        // requests refused before running do not use it up, while a reading tool does.
        m_state->interruptNext = true;
    }
    // Every receipt carries this hold ("session" of the receipt) from now on.
    void holdWith(std::optional<std::string> holdJson) {
        std::lock_guard lock(m_state->mutex);
        m_state->hold = std::move(holdJson);
    }
    // The listing's session carries this talk policy (none: no policy).
    void listWithPolicy(std::optional<std::string> policyJson) {
        std::lock_guard lock(m_state->mutex);
        m_state->listingPolicy = std::move(policyJson);
    }
    // Holds each tool-call answer back until `release` is called.
    void holdAnswers(bool held) {
        std::lock_guard lock(m_state->mutex);
        m_state->holdAnswers = held;
        // Only lifting the hold needs a wake-up. It has to be lifted before the service stops,
        // because FakeService::stop() waits for its workers and a held one sleeps on this
        // condition.
        if (!held) m_state->released.notify_all();
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(m_state->mutex);
        std::vector<Call> out;
        // The map is sorted by call id, so the order list is what gives the calls in the sequence
        // in which they were carried out.
        for (const auto& id : m_state->order) out.push_back(m_state->calls.at(id));
        return out;
    }
    std::optional<Call> call(const std::string& id) const {
        std::lock_guard lock(m_state->mutex);
        const auto it = m_state->calls.find(id);
        if (it == m_state->calls.end()) return std::nullopt;
        return it->second;
    }
    // Tool-call requests received, replays and failures included.
    int requests() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->requests;
    }
    // Tool-call requests received but not yet answered.
    int waiting() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->waiting;
    }

private:
    using Request = FakeService::Request;
    using Response = FakeService::Response;

    // Everything the handlers and the test share. The token and the notes pointer are set before
    // the routes are installed and not changed afterwards; the other fields are read and written
    // under the mutex.
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        std::string token;
        FakeNotesRoutes* notes = nullptr;
        std::deque<Failure> failures;
        std::map<std::string, Call> calls;
        std::map<std::string, std::string> receipts; // the first answer of each call id
        std::vector<std::string> order;
        std::optional<std::string> hold;
        std::optional<std::string> listingPolicy = FakeRealtimeRoutes::talkPolicyJson();
        bool interruptNext = false;
        bool holdAnswers = false;
        int requests = 0;
        int waiting = 0;
    };

    static QJsonObject object(const std::string& text) {
        // Text that is not a JSON object becomes an empty object, so a malformed body or malformed
        // arguments read as missing fields instead of failing here.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
        return document.isObject() ? document.object() : QJsonObject();
    }
    static std::string compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }
    static QJsonObject reference(const QJsonObject& note) {
        return QJsonObject{{QStringLiteral("id"), note.value(QStringLiteral("id"))},
                           {QStringLiteral("title"), note.value(QStringLiteral("title"))},
                           {QStringLiteral("revision"), note.value(QStringLiteral("revision"))}};
    }
    static QJsonObject errorOutput(const char* code, const char* message) {
        return QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), QLatin1String(code)},
                                                                 {QStringLiteral("message"), QLatin1String(message)}}}};
    }

    // Carries the call out on the library; returns its output and fills `call`.
    static QJsonObject run(State& state, Call& call, const QJsonObject& arguments) {
        FakeNotesRoutes& notes = *state.notes;
        const QString noteID = arguments.value(QStringLiteral("noteId")).toString();
        // Assumed up front; the branches that cannot do their work overwrite it with "failed".
        call.state = "applied";
        if (call.name == "create_note") {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
            const QJsonObject note = notes.addNote(arguments.value(QStringLiteral("title")).toString(),
                                                   arguments.value(QStringLiteral("bodyMarkdown")).toString(), {}, false, id);
            call.noteIDs = {id.toStdString()};
            call.created = true;
            // The id is captured by value because the closure is kept in the Call and runs during
            // a later request. Undoing a creation moves the note to the trash state instead of
            // erasing the record of the call.
            call.revert = [&notes, id] { notes.trashStored(id, true); };
            return QJsonObject{{QStringLiteral("created"), reference(note)}};
        }
        if (call.name == "rename_note") {
            const auto before = notes.note(noteID);
            if (!before) {
                call.state = "failed";
                return errorOutput("note_not_found", "The note is not there.");
            }
            // Read before the change, since the revert needs the title that is about to be
            // replaced. Undo writes this title back whatever the note is called by then: after
            // renames A to B and B to C, undoing the first one sets A.
            const QString oldTitle = before->value(QStringLiteral("title")).toString();
            notes.changeStored(noteID, QStringLiteral("updated"), [&](QJsonObject& n) {
                n.insert(QStringLiteral("title"), arguments.value(QStringLiteral("title")));
            });
            call.noteIDs = {noteID.toStdString()};
            call.revert = [&notes, noteID, oldTitle] {
                notes.changeStored(noteID, QStringLiteral("updated"),
                                   [&](QJsonObject& n) { n.insert(QStringLiteral("title"), oldTitle); });
            };
            // The note is read again so that the reference shows the title and revision as stored
            // after the change.
            return QJsonObject{{QStringLiteral("updated"), reference(*notes.note(noteID))}};
        }
        if (call.name == "read_note") {
            const auto note = notes.note(noteID);
            if (!note) {
                call.state = "failed";
                return errorOutput("note_not_found", "The note is not there.");
            }
            return QJsonObject{{QStringLiteral("note"), *note}};
        }
        if (call.name == "undo_change") {
            const std::string target = arguments.value(QStringLiteral("callId")).toString().toStdString();
            const auto it = state.calls.find(target);
            // Only an applied call that has a revert and was not undone before qualifies. An
            // undo_change sets no revert of its own, so an undo cannot itself be undone. Example:
            // c2 undoes c1 and marks it; a new call c3 aimed at c1 gets "undo_unavailable",
            // whereas a repeat of c2 is replayed and does not get here.
            if (it == state.calls.end() || it->second.state != "applied" || it->second.undoneBy || !it->second.revert) {
                call.state = "failed";
                return errorOutput("undo_unavailable", "That change can no longer be undone.");
            }
            it->second.revert();
            it->second.undoneBy = call.callId;
            return QJsonObject{{QStringLiteral("undone"), QString::fromStdString(target)}};
        }
        // This tool and the next leave the library alone: their output only tells the client what
        // to carry out itself.
        if (call.name == "navigate_app")
            return QJsonObject{{QStringLiteral("state"), QStringLiteral("requested")}, {QStringLiteral("navigation"), arguments}};
        if (call.name == "inspect_talk_history")
            return QJsonObject{{QStringLiteral("clientExecution"), QStringLiteral("inspect_talk_history")},
                               {QStringLiteral("permitted"), true}};
        // A tool name not handled above still counts as applied, with an empty output.
        return QJsonObject();
    }

    // Expects the caller to hold the state's mutex and does not lock it itself. The order of the
    // steps decides what a repeated request sees: scripted failure, then stored receipt, then the
    // actual run.
    static Response answer(State& state, const Request& request) {
        const QJsonObject body = object(request.body);
        Call call;
        call.callId = body.value(QStringLiteral("callId")).toString().toStdString();
        call.name = body.value(QStringLiteral("name")).toString().toStdString();
        call.arguments = body.value(QStringLiteral("arguments")).toString().toStdString();

        std::optional<Failure> failure;
        // Taken before the receipt is looked up, so a replayed request uses up a scripted failure
        // too.
        if (!state.failures.empty()) {
            failure = state.failures.front();
            state.failures.pop_front();
        }
        // Nothing has been stored at this point, so a retry with the same call id is run as a
        // first request.
        if (failure && !failure->afterApplying) return refusal(*failure);

        // A known call id does not run again, whatever name or arguments the repeat carries. The
        // replay is the first receipt with its flag changed, including the hold it was given then,
        // even if holdWith() has been called since.
        if (const auto known = state.receipts.find(call.callId); known != state.receipts.end()) {
            QJsonObject replay = object(known->second);
            replay.insert(QStringLiteral("replayed"), true);
            return failure ? refusal(*failure) : Response::json(200, compact(replay));
        }
        const QJsonObject output = run(state, call, object(call.arguments));
        QJsonObject shown = output;
        // The library keeps the change although the call is now recorded as failed. That state
        // also rules out undoing it, both in undo_change and in the listing's canUndo.
        if (state.interruptNext && call.state == "applied") {
            state.interruptNext = false;
            call.state = "failed";
            shown = errorOutput("tool_call_interrupted", "The call was cut off.");
        }
        // The output is JSON text inside a string, so the client has to parse it a second time.
        QJsonObject receipt{{QStringLiteral("callId"), QString::fromStdString(call.callId)},
                            {QStringLiteral("name"), QString::fromStdString(call.name)},
                            {QStringLiteral("state"), QString::fromStdString(call.state)},
                            {QStringLiteral("output"), QString::fromStdString(compact(shown))},
                            {QStringLiteral("replayed"), false}};
        if (state.hold) receipt.insert(QStringLiteral("session"), object(*state.hold));
        state.calls[call.callId] = call;
        state.order.push_back(call.callId);
        state.receipts[call.callId] = compact(receipt);
        // The receipt is stored even when a failure is answered here. With a 503 set to come after
        // applying, c1 creates its note and gets 503; sending c1 again returns 200 with "replayed"
        // true, and there is still one note.
        return failure ? refusal(*failure) : Response::json(200, compact(receipt));
    }

    static Response refusal(const Failure& failure) {
        if (failure.drop) {
            // The blank body only provides a length to fall short of: 256 bytes are declared, 128
            // are sent and the connection closes.
            Response lost = Response::json(200, std::string(256, ' '));
            lost.truncate = true;
            return lost;
        }
        Response response = Response::json(
            failure.status, failure.code ? R"({"error":{"code":")" + *failure.code + R"(","message":"Refused."}})" : "{}");
        if (failure.retryAfter) response.headers.emplace("Retry-After", *failure.retryAfter);
        return response;
    }

    static std::string listing(State& state, const std::string& sessionID) {
        // Takes the mutex itself, unlike answer(), so it must be called without it: std::mutex
        // cannot be locked twice by one thread.
        std::lock_guard lock(state.mutex);
        QJsonArray rows;
        for (const auto& id : state.order) {
            const Call& call = state.calls.at(id);
            QJsonArray notes;
            for (const auto& note : call.noteIDs) {
                // A note the library no longer returns is still listed, with revision 0.
                const auto stored = state.notes->note(QString::fromStdString(note));
                notes.append(QJsonObject{
                    {QStringLiteral("noteId"), QString::fromStdString(note)},
                    {QStringLiteral("created"), call.created},
                    {QStringLiteral("revision"), stored ? stored->value(QStringLiteral("revision")).toInteger() : 0}});
            }
            QJsonObject row{{QStringLiteral("callId"), QString::fromStdString(call.callId)},
                            {QStringLiteral("sessionId"), QString::fromStdString(sessionID)},
                            {QStringLiteral("name"), QString::fromStdString(call.name)},
                            {QStringLiteral("state"), QString::fromStdString(call.state)},
                            {QStringLiteral("createdAt"), QStringLiteral("2026-01-01T10:00:01Z")},
                            {QStringLiteral("notes"), notes},
                            {QStringLiteral("canUndo"), call.state == "applied" && !call.undoneBy && bool(call.revert)}};
            if (call.undoneBy) row.insert(QStringLiteral("undoneBy"), QString::fromStdString(*call.undoneBy));
            rows.append(row);
        }
        // The policy is spliced in as raw JSON text, which is why it brings its own leading comma.
        const std::string extra = state.listingPolicy ? R"(,"talkPolicy":)" + *state.listingPolicy : "";
        return R"({"session":)" + FakeRealtimeRoutes::sessionJson(sessionID, "live", "open", extra) + R"(,"toolCalls":)"
               + QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString() + "}";
    }

    void install(FakeService& service) {
        auto state = m_state;
        const std::string base = "/api/v1/voice/";
        service.on("POST", base + "tool-call", [state](const Request& request) {
            std::unique_lock lock(state->mutex);
            if (request.header("Authorization") != "Bearer " + state->token)
                return Response::json(401, R"({"error":{"code":"unauthorized"}})");
            // Counted after the token check, so unauthorized requests show up in neither
            // requests() nor waiting().
            ++state->requests;
            ++state->waiting;
            // The wait gives up the mutex while it sleeps, so further requests can arrive and the
            // test can read waiting() or lift the hold. Once it returns the lock is held again, as
            // answer() needs.
            state->released.wait(lock, [&] { return !state->holdAnswers; });
            --state->waiting;
            return answer(*state, request);
        });
        service.on("GET", base + "session/([^/]+)/tool-calls", [state](const Request& request) {
            if (request.header("Authorization") != "Bearer " + state->token)
                return Response::json(401, R"({"error":{"code":"unauthorized"}})");
            const std::string prefix = "/api/v1/voice/session/";
            // Cuts off the 22-character prefix and the 11 characters of "/tool-calls". For
            // "/api/v1/voice/session/abc/tool-calls", 36 characters long, 3 remain: "abc". The
            // route's pattern ensures that both parts are there.
            const std::string id = request.path.substr(prefix.size(), request.path.size() - prefix.size() - 11);
            return Response::json(200, listing(*state, id));
        });
    }

    std::shared_ptr<State> m_state;
};

} // namespace vellora::test
