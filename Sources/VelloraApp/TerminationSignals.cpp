/*
 * Carries a signal number out of the handler and into the Qt event loop: the handler writes it to
 * one end of a socket pair, and a notifier on the other end wakes drain, which emits it.
 */
#include "VelloraApp/TerminationSignals.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellora {
namespace {

// At file scope because a signal handler receives no object; -1 while no pair is open.
int descriptors[2] = {-1, -1};

void onSignal(int number) {
    // The write may change errno under the interrupted code.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(descriptors[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // Without a pair no handler is installed, and the null notifier tells the destructor to undo
    // nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, descriptors) != 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(descriptors[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier) return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // The notifier goes before its descriptor is closed.
    m_notifier.reset();
    ::close(descriptors[0]);
    ::close(descriptors[1]);
    descriptors[0] = descriptors[1] = -1;
}

void TerminationSignals::drain() {
    unsigned char byte = 0;
    while (::read(descriptors[1], &byte, 1) == 1) Q_EMIT received(int(byte));
}

} // namespace vellora
