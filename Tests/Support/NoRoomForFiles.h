#pragma once

#include <csignal>
#include <sys/resource.h>

namespace vellora::test {

// Stands in for a full disk while it lives: no regular file of the process
// can grow, so every write of the file layer fails as it would with no space
// left; unlike a read-only folder this holds for root too.
class NoRoomForFiles {
public:
    NoRoomForFiles() {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_previous;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomForFiles() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }
    NoRoomForFiles(const NoRoomForFiles&) = delete;
    NoRoomForFiles& operator=(const NoRoomForFiles&) = delete;

private:
    rlimit m_previous{};
    void (*m_signal)(int) = SIG_DFL;
};

} // namespace vellora::test
