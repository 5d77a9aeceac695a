#pragma once

#include "FakeService.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vellora::test {

// The record-mode voice API under "/api/v1/voice/" and the object storage's
// presigned PUT, on one FakeService (the storage is reached over HTTPS
// through a HostTunnel for the bucket host). Every voice route checks the
// bearer token; one session is kept per operationId. Its contract:
// - completing a part the storage does not hold answers 404, never a 2xx
//   "pending"; completion verifies only stored bytes whose length and
//   SHA-256 match the registered manifest, and then carries sampleCount;
// - an authorization names the bucket host with the six storage headers and
//   a well-formed signature query, and expires 300 s ahead;
// - the storage PUT checks every authorized header exactly and the body's
//   length and checksum, answers 412 to a second PUT of an object, and keeps
//   the bytes for the test.
// Handlers run on the service's threads; the routes guard their own state.
class FakeVoiceRecordRoutes {
public:
    // An upload authorization as the route is about to send it.
    struct Authorization {
        std::string method;
        std::string url;
        std::map<std::string, std::string> headers;
        std::string expiresAt;
    };

    FakeVoiceRecordRoutes(FakeService& service, std::string token, std::string tenantID, std::string bucketHost);
    ~FakeVoiceRecordRoutes();
    FakeVoiceRecordRoutes(const FakeVoiceRecordRoutes&) = delete;
    FakeVoiceRecordRoutes& operator=(const FakeVoiceRecordRoutes&) = delete;

    const std::string& bucketHost() const;
    // The storage path of a part: "/voice/v1/<tenant>/<session>/<source>.wav".
    std::string objectPath(const std::string& sessionID, const std::string& sourceID) const;

    // Changes each authorization before it is sent.
    void editAuthorizations(std::function<void(Authorization&)> edit);
    // Runs at the start of every voice and storage request, before the
    // answer is made (an account change "while the service holds the answer").
    void beforeAnswer(std::function<void(const FakeService::Request&)> hook);

    // The bytes the storage holds at `path`, and a way to put them there as
    // an earlier attempt would have.
    std::optional<std::string> storedObject(const std::string& path) const;
    void storeObject(const std::string& path, std::string bytes);

    // The number of sessions made (one per operationId), and a session's
    // state set as the service would move it (a scripted state).
    std::size_t sessionCount() const;
    void setSessionState(const std::string& sessionID, const std::string& state);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vellora::test
