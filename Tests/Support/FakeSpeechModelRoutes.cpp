/*
 * Answers model downloads from memory, whole or from a byte offset on, by reading the range that
 * the tunnel passes along under another header name.
 */
#include "FakeSpeechModelRoutes.h"

namespace vellora::test {

ModelHostTunnel::ModelHostTunnel(const FakeService& backend)
    : HostTunnel(backend, {QStringLiteral("huggingface.co"), QStringLiteral("*.huggingface.co"), QStringLiteral("*.hf.co")},
                 Options{.renameRangeHeaders = true}) {}

std::string requestedRange(const FakeService::Request& request) { return request.header("X-Requested-Range"); }

void serveSpeechModel(FakeService& service, const std::string& path, std::shared_ptr<const std::string> bytes) {
    service.on("GET", path, [bytes](const FakeService::Request& request) {
        FakeService::Response response;
        response.contentType = "application/octet-stream";
        const std::string range = requestedRange(request);
        // An absent range fails the prefix test first, so back() is not called on an empty string.
        // A range with an end, such as "bytes=0-99", also gets the whole file with 200.
        if (range.rfind("bytes=", 0) != 0 || range.back() != '-') {
            response.body = *bytes;
            return response;
        }
        // For "bytes=500-" this takes the 3 characters after the prefix, 500; with 1000 bytes
        // stored the Content-Range becomes "bytes 500-999/1000".
        const std::size_t start = std::stoull(range.substr(6, range.size() - 7));
        if (start >= bytes->size()) {
            response.status = 416;
            response.headers.emplace("Content-Range", "bytes */" + std::to_string(bytes->size()));
            return response;
        }
        response.status = 206;
        response.headers.emplace("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(bytes->size() - 1) + "/"
                                                      + std::to_string(bytes->size()));
        response.body = bytes->substr(start);
        return response;
    });
}

} // namespace vellora::test
