#pragma once

#include "LoopbackListener.h"

#include <QUrl>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellora::test {

// A loopback HTTP peer that reads each request whole (head and declared
// body) and then closes the connection without a single answer byte: the
// connection that drops after the service read the request. Every request
// that reached it is recorded, so a test can tell how many went out. Given
// `partialAnswer`, it writes those bytes instead and then holds the
// connection silent until it is destroyed: an answer that stalls.
class DroppingServer {
public:
    explicit DroppingServer(std::string partialAnswer = {});
    ~DroppingServer();
    DroppingServer(const DroppingServer&) = delete;
    DroppingServer& operator=(const DroppingServer&) = delete;

    // "http://127.0.0.1:<port>/"
    QUrl baseUrl() const;
    // The request heads received so far (request line and headers).
    std::vector<std::string> requests() const;
    std::size_t requestCount() const;

private:
    void serve();

    std::string m_partialAnswer;
    LoopbackListener m_listener{"DroppingServer"};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

} // namespace vellora::test
