#include "FakeRealtimeRoutes.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <regex>

namespace vellora::test {

struct FakeRealtimeRoutes::State {
    struct Refusal {
        int status;
        std::optional<std::string> code, retryAfter;
    };
    std::mutex mutex;
    std::string token;
    std::function<std::string(const std::string&)> answerOffer = [](const std::string&) {
        return std::string("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n");
    };
    std::map<std::string, Refusal> refusals;
    std::map<std::string, bool> openedOperations;
    bool clientSecret = false;
    int settlePoll = 1;
    int polls = 0;
    int cutAnswers = 0;
    bool cutAfterOpening = false;
    int acceptedCloses = 0;
    std::vector<std::string> liveClientEvents{"session.close"};
    std::set<std::string> openOperations;
    std::map<std::string, bool> holds; // by path suffix
    std::map<std::string, int> heldRequests;
    bool ending = false;
    std::condition_variable holdLifted;
    std::optional<bool> continuationEchoesPolicy;
    int continuations = 0;
    std::optional<std::string> hangup;
    std::optional<std::string> livePolicy;
};

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string field(const std::string& body, const std::string& key) {
    const std::regex pattern("\"" + key + "\":\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::smatch match;
    return std::regex_search(body, match, pattern) ? match[1].str() : std::string();
}

// The SDP as a JSON string literal.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == '/' ? '/' : c;
    }
    return out;
}

const char* policy =
    R"({"version":1,"logicalOperationId":"11111111-2222-4333-8444-555555555555","startedAt":"2026-01-01T10:00:00Z","autoStopSeconds":1800,"stopsAt":"2026-01-01T10:30:00Z","transportSafetySeconds":1700,"renewalWindowSeconds":300})";

} // namespace

std::string FakeRealtimeRoutes::sessionJson(const std::string& id, const std::string& kind, const std::string& state,
                                            const std::string& extra) {
    return R"({"id":")" + id + R"(","kind":")" + kind + R"(","model":"voice-1","transport":"webrtc","state":")" + state
           + R"(","mintedAt":"2026-01-01T10:00:00Z","expiresAt":"2026-01-01T10:30:00.250Z","reservedSeconds":1800,"reservedCredits":30,"creditsPerMinute":1)"
           + extra + "}";
}

FakeRealtimeRoutes::FakeRealtimeRoutes(FakeService& service, std::string token) : m_state(std::make_shared<State>()) {
    m_state->token = std::move(token);
    auto state = m_state;
    auto guarded = [state](std::function<FakeService::Response(const FakeService::Request&)> handler) {
        return [state, handler](const FakeService::Request& request) -> FakeService::Response {
            if (request.header("Authorization") != "Bearer " + state->token)
                return FakeService::Response::json(401, R"({"error":{"code":"unauthorized"}})");
            {
                std::lock_guard lock(state->mutex);
                for (auto it = state->refusals.begin(); it != state->refusals.end(); ++it) {
                    if (endsWith(request.path, it->first)) {
                        FakeService::Response refusal = FakeService::Response::json(
                            it->second.status, it->second.code ? R"({"error":{"code":")" + *it->second.code + R"("}})" : "");
                        if (it->second.retryAfter) refusal.headers.emplace("Retry-After", *it->second.retryAfter);
                        state->refusals.erase(it);
                        return refusal;
                    }
                }
            }
            FakeService::Response response = handler(request);
            std::unique_lock lock(state->mutex);
            for (const auto& [suffix, held] : state->holds) {
                if (!held || !endsWith(request.path, suffix)) continue;
                ++state->heldRequests[suffix];
                state->holdLifted.wait(lock, [&] { return state->ending || !state->holds[suffix]; });
                break;
            }
            return response;
        };
    };
    const std::string base = "/api/v1/voice/";
    const std::string id = sessionID;

    service.on("GET", base + "availability", guarded([](const FakeService::Request&) {
                   return FakeService::Response::json(200, R"({"transcription":true,"live":true,"balance":40})");
               }));
    auto opening = [state, id](const std::string& kind) {
        return [state, id, kind](const FakeService::Request& request) {
            const std::string operation = field(request.body, "operationId");
            const std::string offer = unescape(field(request.body, "sdp"));
            std::function<std::string(const std::string&)> answer;
            bool replayed = false, clientSecret = false;
            std::string allowed;
            std::string opened = id;
            std::string sessionPolicy = policy;
            const std::string predecessor = field(request.body, "continuationOf");
            {
                std::lock_guard lock(state->mutex);
                if (state->livePolicy) sessionPolicy = *state->livePolicy;
                if (state->cutAnswers > 0) {
                    --state->cutAnswers;
                    if (state->cutAfterOpening) {
                        state->openedOperations[operation] = true;
                        state->openOperations.insert(operation);
                    }
                    FakeService::Response lost = FakeService::Response::json(201, std::string(256, ' '));
                    lost.truncate = true;
                    return lost;
                }
                if (kind == "live" && !predecessor.empty() && state->continuationEchoesPolicy) {
                    const std::string n = std::to_string(++state->continuations % 10);
                    opened = id.substr(0, id.size() - 1) + n;
                    if (*state->continuationEchoesPolicy) {
                        sessionPolicy.pop_back();
                        sessionPolicy += R"(,"continuationOf":")" + predecessor + "\"}";
                    }
                }
                replayed = state->openedOperations[operation];
                state->openedOperations[operation] = true;
                state->openOperations.insert(operation);
                answer = state->answerOffer;
                clientSecret = state->clientSecret;
                for (const std::string& type : state->liveClientEvents) allowed += (allowed.empty() ? "\"" : ",\"") + type + "\"";
            }
            const std::string sdp = answer(offer);
            const std::string extra =
                kind == "live" ? std::string(R"(,"talkPolicy":)") + sessionPolicy + R"(,"holdVersion":1)" : "";
            std::string body = R"({"session":)" + sessionJson(opened, kind, "open", extra) + R"(,"sdp":)" + quoted(sdp);
            if (kind == "live")
                body +=
                    R"(,"connection":{"transport":"webrtc","dataChannel":"oai-events","allowedClientEvents":[)" + allowed
                    + R"(],"serverEvents":[],"toolCall":{"envelope":"e","item":"i","itemType":"t","relay":"r","submit":"s","continue":"c"}},"tools":["navigate_app"])";
            else if (clientSecret)
                body += R"(,"connection":{"transport":"client_secret"})";
            body += std::string(R"(,"balance":39,"replayed":)") + (replayed ? "true" : "false") + "}";
            return FakeService::Response::json(201, body);
        };
    };
    service.on("POST", base + "live-session", guarded(opening("live")));
    service.on("POST", base + "transcription-session", guarded(opening("transcription")));
    service.on("POST", base + "session/[^/]+/renew", guarded([id](const FakeService::Request&) {
                   const std::string extra = std::string(R"(,"talkPolicy":)") + policy + R"(,"holdVersion":2)";
                   return FakeService::Response::json(200, R"({"session":)" + sessionJson(id, "live", "open", extra)
                                                               + R"(,"renewed":true,"balance":38})");
               }));
    auto close = [state](bool byOperation) {
        return [state, byOperation](const FakeService::Request& request) {
            std::smatch match;
            const std::regex pattern("/(session|operation)/([^/]+)/close$");
            std::regex_search(request.path, match, pattern);
            {
                std::lock_guard lock(state->mutex);
                ++state->acceptedCloses;
                // Every opening answers with the one session id.
                if (byOperation)
                    state->openOperations.erase(match[2].str());
                else
                    state->openOperations.clear();
            }
            const std::string closed = byOperation ? std::string(sessionID) : match[2].str();
            return FakeService::Response::json(200, R"({"session":)" + sessionJson(closed, "live", "closing")
                                                        + R"(,"balanceAfter":38,"replayed":false})");
        };
    };
    service.on("POST", base + "session/[^/]+/close", guarded(close(false)));
    service.on("POST", base + "operation/[^/]+/close", guarded(close(true)));
    service.on("POST", base + "tool-call", guarded([](const FakeService::Request& request) {
                   return FakeService::Response::json(200, R"({"callId":")" + field(request.body, "callId") + R"(","name":")"
                                                               + field(request.body, "name")
                                                               + R"(","state":"applied","output":"{}","replayed":false})");
               }));
    service.on("GET", base + "session/[^/]+/tool-calls", guarded([id](const FakeService::Request&) {
                   return FakeService::Response::json(200,
                                                      R"({"session":)" + sessionJson(id, "live", "open") + R"(,"toolCalls":[]})");
               }));
    service.on("GET", base + "session/[^/]+", guarded([state](const FakeService::Request& request) {
                   int poll = 0, settle = 0;
                   std::optional<std::string> hangup;
                   bool continuing = false;
                   {
                       std::lock_guard lock(state->mutex);
                       poll = ++state->polls;
                       settle = state->settlePoll;
                       hangup = state->hangup;
                       continuing = state->continuationEchoesPolicy.has_value();
                   }
                   const bool settled = poll >= settle;
                   const std::string polled = request.path.substr(request.path.rfind('/') + 1);
                   std::string extra = settled ? R"(,"settlement":"settled")" : R"(,"settlement":"pending")";
                   if (settled && hangup) extra += R"(,"hangup":")" + *hangup + "\"";
                   if (continuing) extra += std::string(R"(,"talkPolicy":)") + policy;
                   return FakeService::Response::json(
                       200, R"({"session":)" + sessionJson(polled, "live", settled ? "closed" : "closing", extra) + "}");
               }));
}

void FakeRealtimeRoutes::continueSessions(bool echoPolicy) {
    std::lock_guard lock(m_state->mutex);
    m_state->continuationEchoesPolicy = echoPolicy;
}

void FakeRealtimeRoutes::openWithPolicy(std::string policyJson) {
    std::lock_guard lock(m_state->mutex);
    m_state->livePolicy = std::move(policyJson);
}

void FakeRealtimeRoutes::hangUpAs(std::optional<std::string> hangup) {
    std::lock_guard lock(m_state->mutex);
    m_state->hangup = std::move(hangup);
}

FakeRealtimeRoutes::~FakeRealtimeRoutes() {
    std::lock_guard lock(m_state->mutex);
    m_state->ending = true;
    m_state->holdLifted.notify_all();
}

std::string FakeRealtimeRoutes::talkPolicyJson() { return policy; }

void FakeRealtimeRoutes::answerOffers(std::function<std::string(const std::string&)> answerOffer) {
    std::lock_guard lock(m_state->mutex);
    m_state->answerOffer = std::move(answerOffer);
}

void FakeRealtimeRoutes::refuseNext(const std::string& pathSuffix, int status, std::optional<std::string> code,
                                    std::optional<std::string> retryAfter) {
    std::lock_guard lock(m_state->mutex);
    m_state->refusals[pathSuffix] = {status, std::move(code), std::move(retryAfter)};
}

void FakeRealtimeRoutes::offerClientSecret(bool enabled) {
    std::lock_guard lock(m_state->mutex);
    m_state->clientSecret = enabled;
}

void FakeRealtimeRoutes::allowLiveClientEvents(std::vector<std::string> types) {
    std::lock_guard lock(m_state->mutex);
    m_state->liveClientEvents = std::move(types);
}

void FakeRealtimeRoutes::settleAtPoll(int poll) {
    std::lock_guard lock(m_state->mutex);
    m_state->settlePoll = poll;
    m_state->polls = 0;
}

} // namespace vellora::test

namespace vellora::test {

void FakeRealtimeRoutes::cutNextOpeningAnswers(int count, bool afterOpening) {
    std::lock_guard lock(m_state->mutex);
    m_state->cutAnswers = count;
    m_state->cutAfterOpening = afterOpening;
}

int FakeRealtimeRoutes::openedOperationCount() const {
    std::lock_guard lock(m_state->mutex);
    return int(m_state->openedOperations.size());
}

int FakeRealtimeRoutes::acceptedCloses() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->acceptedCloses;
}

} // namespace vellora::test

namespace vellora::test {

std::vector<std::string> FakeRealtimeRoutes::openOperations() const {
    std::lock_guard lock(m_state->mutex);
    return {m_state->openOperations.begin(), m_state->openOperations.end()};
}

void FakeRealtimeRoutes::hold(const std::string& pathSuffix, bool held) {
    std::lock_guard lock(m_state->mutex);
    m_state->holds[pathSuffix] = held;
    m_state->holdLifted.notify_all();
}

int FakeRealtimeRoutes::heldRequests(const std::string& pathSuffix) const {
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->heldRequests.find(pathSuffix);
    return it == m_state->heldRequests.end() ? 0 : it->second;
}

} // namespace vellora::test
