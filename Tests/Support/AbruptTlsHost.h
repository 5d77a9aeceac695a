#pragma once

#include "LoopbackListener.h"

#include <QSslConfiguration>
#include <QStringList>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellora::test {

// A loopback HTTPS host on its own thread that reads each request head and
// writes `answer` (status line, headers and body, as given) and then ends
// the TCP connection at once, with no TLS close notice: the host that
// closes right after its last byte. Its certificate is for `hostNames`;
// clients trust it through clientConfiguration(). Requests are taken one
// at a time.
class AbruptTlsHost {
public:
    AbruptTlsHost(QStringList hostNames, std::string answer);
    ~AbruptTlsHost();
    AbruptTlsHost(const AbruptTlsHost&) = delete;
    AbruptTlsHost& operator=(const AbruptTlsHost&) = delete;

    int port() const { return m_listener.port(); }
    // The default TLS configuration with this host's certificate as its
    // only authority.
    QSslConfiguration clientConfiguration() const;
    // The request heads received so far.
    std::vector<std::string> requests() const;

    struct Tls;

private:
    void serve();
    void answer(int connection);

    QStringList m_hostNames;
    std::string m_answer;
    std::unique_ptr<Tls> m_tls;
    LoopbackListener m_listener{"AbruptTlsHost"};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

} // namespace vellora::test
