#pragma once

namespace vellora::test {

// The listening side of a loopback test peer: a TCP socket on 127.0.0.1 and
// an ephemeral port, and a wake pipe that ends the peer's waits once its
// owner stops it. The owner's threads wait on `wake()` beside their own
// sockets; the destructor closes both, so the owner joins its threads first.
class LoopbackListener {
public:
    // Throws std::runtime_error "<owner>: no port on 127.0.0.1".
    explicit LoopbackListener(const char* owner);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const noexcept { return m_port; }
    // Readable once stop() was called.
    int wake() const noexcept { return m_wake[0]; }

    // The next connection (close-on-exec); -1 once stopped.
    int accept();
    // Wakes every wait on `wake()`, for good.
    void stop();

private:
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
};

} // namespace vellora::test
