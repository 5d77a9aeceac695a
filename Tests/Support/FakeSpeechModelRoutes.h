#pragma once

#include "FakeService.h"
#include "HostTunnel.h"

#include <memory>
#include <string>

namespace vellora::test {

// The model host over HTTPS in front of a FakeService (see HostTunnel):
// the model host, its subdomains and the content-delivery hosts.
//
// cpp-httplib answers Range requests by itself, slicing whatever a route
// returns; the tunnel therefore hands the Range header to the route as
// "X-Requested-Range" so the route answers as the model host would.
class ModelHostTunnel : public HostTunnel {
public:
    explicit ModelHostTunnel(const FakeService& backend);
};

// The requested range as the route sees it through the tunnel ("" when none).
std::string requestedRange(const FakeService::Request& request);

// Serves `bytes` at `path` like the model host: 200 with the whole file, or
// 206 with "Content-Range: bytes N-<last>/<size>" for "bytes=N-", or 416 for
// a start at or past the end.
void serveSpeechModel(FakeService& service, const std::string& path, std::shared_ptr<const std::string> bytes);

} // namespace vellora::test
