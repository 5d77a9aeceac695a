#pragma once

#include "FakeService.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellora::test {

// The realtime voice API under "/api/v1/voice/" on one FakeService: the nine
// operations, each checking the bearer token. Openings hand the offer to
// `answerOffer` (the answering peer) and return its SDP; a repeated
// operationId is answered as a replay of the same session. A refusal can be
// armed per path with a status, an error code and a retry-after; the
// transcription opening can answer "client_secret"; a session snapshot
// settles at the poll given. Handlers run on the service's threads; the
// routes guard their own state.
class FakeRealtimeRoutes {
public:
    static constexpr const char* sessionID = "3c9a1f6e-2b4d-4e8a-9c7b-1d2e3f4a5b6c";

    FakeRealtimeRoutes(FakeService& service, std::string token);
    ~FakeRealtimeRoutes();

    // The SDP answer of an opening's offer; by default a fixed "v=0" text.
    void answerOffers(std::function<std::string(const std::string& offer)> answerOffer);
    // The next request whose path ends in `pathSuffix` is refused.
    void refuseNext(const std::string& pathSuffix, int status, std::optional<std::string> code = std::nullopt,
                    std::optional<std::string> retryAfter = std::nullopt);
    void offerClientSecret(bool enabled);
    void settleAtPoll(int poll);
    // The client events a live opening lists; by default "session.close" only.
    void allowLiveClientEvents(std::vector<std::string> types);
    // The next `count` openings get no answer: the connection is cut after
    // the headers. With `afterOpening` the session is opened first (a later
    // request with its operationId is answered as a replay); without it the
    // request counts as never received.
    void cutNextOpeningAnswers(int count, bool afterOpening);
    // From now on an opening that continues a session ("continuationOf")
    // opens a session of its own id (the n-th continuation ends in n), whose
    // talk policy names the predecessor when `echoPolicy`, else carries the
    // plain policy. Snapshots then carry the plain policy too.
    void continueSessions(bool echoPolicy);
    // From now on a live opening carries this talk policy in place of
    // talkPolicyJson().
    void openWithPolicy(std::string policyJson);
    // Settled snapshots report this hang-up state; none by default.
    void hangUpAs(std::optional<std::string> hangup);
    // The operations the routes opened a session for and the sessions whose
    // close they accepted.
    int openedOperationCount() const;
    int acceptedCloses() const;
    // The operations whose session is open: opened and no close accepted
    // since (a close by session id covers every operation of it).
    std::vector<std::string> openOperations() const;
    // While held, a request whose path ends in `pathSuffix` is handled (a
    // session opened, a close accepted) but its answer waits until the hold
    // is lifted or the routes go. `heldRequests` counts those that waited.
    void hold(const std::string& pathSuffix, bool held);
    int heldRequests(const std::string& pathSuffix) const;
    // The session record the routes answer with.
    static std::string sessionJson(const std::string& id, const std::string& kind, const std::string& state,
                                   const std::string& extra = {});
    // The talk policy of the live sessions the routes open.
    static std::string talkPolicyJson();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vellora::test
