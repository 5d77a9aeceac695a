#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vellora {

// Turns SIGTERM and SIGINT into a signal on the main thread. The handler
// only writes one byte to a socket pair; the main loop reads it. One per
// process (the handlers are process-wide).
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    // SIGTERM or SIGINT arrived (its number).
    void received(int signalNumber);

private:
    void drain();
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace vellora
