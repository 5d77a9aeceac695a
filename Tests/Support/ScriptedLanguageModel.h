#pragma once

// Header-only: a test that includes it links Vellora::Platform itself.
#include "VelloraPlatform/SystemLanguageModel.h"
#include "VelloraSupport/Error.h"

#include <QCoro/QCoroTimer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>
#include <vector>

namespace vellora::test {

// A stand-in for the system's language model: a scripted availability and
// answer, every request recorded. While `holding` is set a response waits
// until release() or its stop (then it throws CancelledError), so a test
// can act while a generation is in flight.
class ScriptedLanguageModel final : public SystemLanguageModel {
public:
    struct Request {
        QString instructions;
        QString prompt;
    };

    Availability availability() const override { return state; }

    QCoro::Task<QString> respond(QString instructions, QString prompt, std::stop_token stop) override {
        requests.push_back({instructions, prompt});
        const int ticket = ++started;
        while (holding && released < ticket) {
            if (stop.stop_requested()) throw CancelledError();
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(std::chrono::milliseconds(5));
            co_await tick;
        }
        if (failure) throw Error(*failure);
        // A copy: the task's return would move from the member.
        const QString reply = answer;
        co_return reply;
    }

    // Lets every response started so far answer.
    void release() { released = started; }

    Availability state = Availability::available;
    QString answer = QStringLiteral("A summary.");
    std::optional<QString> failure;
    bool holding = false;
    int started = 0;
    int released = 0;
    std::vector<Request> requests;
};

} // namespace vellora::test
