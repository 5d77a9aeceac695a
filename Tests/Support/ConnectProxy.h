#pragma once

#include "LoopbackListener.h"

#include <QNetworkProxy>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellora::test {

// A loopback HTTP CONNECT proxy on its own threads, as a user's HTTPS proxy
// would stand between the application and a host: it answers each CONNECT
// with "200 Connection established", opens a TCP connection to `targetPort`
// on 127.0.0.1 (whatever host the request names) and relays bytes both ways
// unchanged. When the host closes, what it sent is passed on first, then the
// client's side is closed too. Destroying it ends every tunnel.
class ConnectProxy {
public:
    explicit ConnectProxy(int targetPort);
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    QNetworkProxy proxy() const;
    // The authorities asked for ("host:port"), in order.
    std::vector<std::string> tunnels() const;

private:
    void accept();
    void relay(int client);

    int m_targetPort;
    LoopbackListener m_listener{"ConnectProxy"};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_relays;
    std::vector<std::string> m_tunnels;
};

} // namespace vellora::test
