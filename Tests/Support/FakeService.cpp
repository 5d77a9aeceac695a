/*
 * Runs a cpp-httplib server on its own thread and sends its requests through one dispatcher,
 * Impl::handle. That function records the request, picks an answer (a queued one-time response
 * first, then the newest matching route, then a 404) and passes it to Impl::send, which turns the
 * Response's fields into a delay, a redirect, padding, a cut body, chunks or a plain body. Test
 * threads and server threads share the routes, one-time answers and records under one mutex.
 * Stopping has its own mutex and condition variable, so that delayed answers are woken before the
 * listening thread is joined.
 */
#include "FakeService.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <regex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vellora::test {

std::string FakeService::Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        // The size check comes first because std::equal reads as many characters from the name as
        // the key has. The unsigned char casts matter since std::tolower is undefined for negative
        // char values.
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    }
    return {};
}

FakeService::Response FakeService::Response::json(int status, std::string body) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

namespace {

// Shuts down the connections this process accepted on `port`. The server
// keeps an idle keep-alive connection open for seconds without looking at
// whether it was stopped; a shut-down socket wakes its worker at once.
void shutDownAcceptedConnections(int port) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) continue;
        // Only the server's end has this port as its local port. A client socket in the same
        // process has it as its peer port and is left alone, so the client sees the close come
        // from the other side.
        if (ntohs(local.sin_port) != port || local.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
        sockaddr_in peer{};
        length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue; // not a connection
        ::shutdown(fd, SHUT_RDWR);
    }
}

} // namespace

struct FakeService::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Set once listen_after_bind has returned; the constructor and stop() both poll it.
    std::atomic<bool> finished{false};

    std::mutex stopMutex;
    std::condition_variable stopped;
    bool stopping = false;

    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    struct Once {
        std::string method;
        std::string path;
        Response response;
    };

    // Guards routes, once and recorded. It is not held while a handler runs or an answer is sent.
    mutable std::mutex mutex;
    std::vector<Route> routes;
    std::vector<Once> once;
    std::vector<Request> recorded;

    void handle(const httplib::Request& raw, httplib::Response& out) {
        Request request;
        request.method = raw.method;
        request.target = raw.target;
        request.path = raw.path;
        const auto question = raw.target.find('?');
        if (question != std::string::npos) request.query = raw.target.substr(question + 1);
        for (const auto& [key, value] : raw.params) request.params.emplace(key, value);
        for (const auto& [key, value] : raw.headers) request.headers.emplace(key, value);
        request.body = raw.body;

        std::optional<Response> chosen;
        Handler handler;
        {
            std::lock_guard lock(mutex);
            // Recorded before an answer is chosen, so by the time a client has its answer the
            // request is already in the list, even one that ends in a 404.
            recorded.push_back(request);
            // Entries queued for the same method and path are used up in the order they were
            // added.
            auto it = std::find_if(once.begin(), once.end(),
                                   [&](const Once& o) { return o.method == request.method && o.path == request.path; });
            if (it != once.end()) {
                chosen = it->response;
                once.erase(it);
            } else {
                for (auto route = routes.rbegin(); route != routes.rend(); ++route) {
                    if (route->method == request.method && std::regex_match(request.path, route->pattern)) {
                        // The handler is copied out and called after the lock is released, so it
                        // may itself call on(), respondOnce() or requests() without a deadlock,
                        // and a slow one does not block other requests.
                        handler = route->handler;
                        break;
                    }
                }
            }
        }
        if (!chosen) {
            if (handler)
                chosen = handler(request);
            else
                chosen = Response::json(404, R"({"error":{"code":"not_found","message":"No such route."}})");
        }
        send(*chosen, out);
    }

    void send(const Response& response, httplib::Response& out) {
        // The wait yields true when the service is stopping, and the answer is then abandoned;
        // after the full delay it yields false and sending goes on.
        if (response.delay.count() > 0) {
            std::unique_lock lock(stopMutex);
            if (stopped.wait_for(lock, response.delay, [this] { return stopping; })) return;
        }
        for (const auto& [key, value] : response.headers) out.set_header(key, value);
        // The body modes exclude each other and the first one set wins: redirectTo, then
        // oversizeBytes, truncate and chunked. The extra headers are set before this choice, so
        // they apply to each mode.
        if (!response.redirectTo.empty()) {
            out.status = 302;
            out.set_header("Location", response.redirectTo);
            return;
        }
        out.status = response.status;
        if (response.oversizeBytes > 0) {
            out.set_content(std::string(response.oversizeBytes, ' '), response.contentType);
            return;
        }
        if (response.truncate) {
            // The provider is called after send() has returned, so it shares ownership of the
            // body. For a 256-byte body the first call sends bytes 0 to 127; the next comes with
            // offset 128 and returns false.
            auto body = std::make_shared<std::string>(response.body);
            const size_t half = body->size() / 2;
            out.set_content_provider(body->size(), response.contentType,
                                     [body, half](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset < half) {
                                             sink.write(body->data() + offset, half - offset);
                                             return true;
                                         }
                                         return false; // close the connection short of the declared length
                                     });
            return;
        }
        if (response.chunked) {
            auto body = std::make_shared<std::string>(response.body);
            out.set_chunked_content_provider(response.contentType, [body](size_t offset, httplib::DataSink& sink) {
                if (offset < body->size()) sink.write(body->data() + offset, std::min<size_t>(body->size() - offset, 8192));
                // A 20000-byte body goes out as 8192, 8192 and 3616 bytes: at offset 16384 the sum
                // 24576 passes the size and done() ends the stream. An empty body writes nothing
                // and is done at once.
                if (offset + 8192 >= body->size()) sink.done();
                return true;
            });
            return;
        }
        out.set_content(response.body, response.contentType);
    }
};

FakeService::FakeService() : m_impl(std::make_unique<Impl>()) {
    auto dispatch = [impl = m_impl.get()](const httplib::Request& request, httplib::Response& response) {
        impl->handle(request, response);
    };
    m_impl->server.Get(".*", dispatch);
    m_impl->server.Post(".*", dispatch);
    m_impl->server.Put(".*", dispatch);
    m_impl->server.Patch(".*", dispatch);
    m_impl->server.Delete(".*", dispatch);
    m_impl->server.Options(".*", dispatch);
    m_impl->server.set_keep_alive_max_count(1000);
    m_impl->port = m_impl->server.bind_to_any_port("127.0.0.1");
    if (m_impl->port <= 0) throw std::runtime_error("FakeService: no port on 127.0.0.1");
    m_impl->thread = std::thread([impl = m_impl.get()] {
        impl->server.listen_after_bind();
        impl->finished = true;
    });
    while (!m_impl->server.is_running() && !m_impl->finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() { stop(); }

void FakeService::stop() {
    {
        // Setting the flag under stopMutex keeps a delayed answer from missing the wake-up between
        // testing the flag and going to sleep.
        std::lock_guard lock(m_impl->stopMutex);
        m_impl->stopping = true;
    }
    m_impl->stopped.notify_all();
    m_impl->server.stop();
    // Workers finish their connection before the listening thread returns;
    // keep waking the idle ones until it has.
    while (!m_impl->finished) {
        shutDownAcceptedConnections(m_impl->port);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A later call finds finished set and the thread already joined, so it passes the loop and
    // this line without effect.
    if (m_impl->thread.joinable()) m_impl->thread.join();
}

QUrl FakeService::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_impl->port)); }

int FakeService::port() const { return m_impl->port; }

void FakeService::on(const std::string& method, const std::string& pathPattern, Handler handler) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->routes.push_back(Impl::Route{method, std::regex(pathPattern), std::move(handler)});
}

void FakeService::respondOnce(const std::string& method, const std::string& path, Response response) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->once.push_back(Impl::Once{method, path, std::move(response)});
}

std::vector<FakeService::Request> FakeService::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded;
}

std::size_t FakeService::requestCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded.size();
}

void FakeService::clearRequests() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->recorded.clear();
}

} // namespace vellora::test
