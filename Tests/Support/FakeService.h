#pragma once

#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vellora::test {

// An in-process HTTP server on 127.0.0.1 and an ephemeral port standing in
// for the vendor's service. Routes are added by each module's tests (see the
// Fake*Routes files); every request is recorded. Handlers run on the
// server's threads, so they must only touch what they capture. Destroying
// the service closes idle keep-alive connections and cuts delays short, so it
// returns at once.
class FakeService {
public:
    struct Request {
        std::string method;
        std::string target;                              // the request target as sent: path and query, not decoded
        std::string path;                                // without the query, percent-decoded
        std::string query;                               // raw query string, without "?"
        std::multimap<std::string, std::string> params;  // decoded query parameters
        std::multimap<std::string, std::string> headers; // names as sent
        std::string body;
        std::string header(const std::string& name) const; // first value, case-insensitive name; "" when absent
    };

    struct Response {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::multimap<std::string, std::string> headers;
        std::chrono::milliseconds delay{0}; // wait before answering (cut short when the service stops)
        bool truncate = false;              // declare the full length, send half, close
        std::size_t oversizeBytes = 0;      // when > 0, send this many bytes of padding as the body
        std::string redirectTo{};           // when set, answer 302 with this Location
        bool chunked = false;               // send the body in chunks, without Content-Length

        static Response json(int status, std::string body);
    };

    using Handler = std::function<Response(const Request&)>;

    FakeService();
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // "http://127.0.0.1:<port>/"
    QUrl baseUrl() const;
    int port() const;

    // Adds a route; `pathPattern` is an ECMAScript regular expression matched
    // against the whole path. Later routes win over earlier ones.
    void on(const std::string& method, const std::string& pathPattern, Handler handler);

    // Answers the next request for `method` and exact `path` with `response`,
    // once, before any route.
    void respondOnce(const std::string& method, const std::string& path, Response response);

    // Closes every connection and stops answering, as the destructor does;
    // a test calls it early to let its clients see the close while its
    // event loop still runs. Later calls do nothing.
    void stop();

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vellora::test
