#pragma once

#include "VelloraProduct/Models/CloudVoice/CloudTranscriptionSession.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraSupport/ContinuousSleep.h"
#include "VelloraSupport/Wakeup.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellora::test {

// A clock that only moves when the test says so: every sleep is recorded and
// ends when `advance` carries the clock past its deadline, or at once on a
// stop. Main thread.
class ManualClock {
public:
    ManualClock() = default;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    // Ends every sleep still waiting, so that no coroutine outlives the test.
    ~ManualClock() {
        for (auto& sleep : std::exchange(m_sleeps, {})) Wakeup::fire(sleep.wakeup, Wakeup::Resume::now);
    }

    Sleeper sleeper() {
        return [this](double seconds, std::stop_token stop) { return sleep(seconds, std::move(stop)); };
    }
    // Every sleep asked for, in order.
    const std::vector<double>& waits() const noexcept { return m_waits; }
    double now() const noexcept { return m_now; }
    int pending() const {
        return int(std::count_if(m_sleeps.begin(), m_sleeps.end(), [](const Sleep& s) { return !s.wakeup->fired(); }));
    }

    void advance(double seconds) {
        m_now += seconds;
        std::vector<Sleep> due;
        std::erase_if(m_sleeps, [&](const Sleep& s) {
            if (s.deadline > m_now + 1e-9 && !s.wakeup->fired()) return false;
            due.push_back(s);
            return true;
        });
        for (auto& sleep : due) Wakeup::fire(sleep.wakeup);
    }

private:
    struct Sleep {
        double deadline;
        std::shared_ptr<Wakeup> wakeup;
    };

    // Touches the clock only before it suspends: it may be gone afterwards.
    QCoro::Task<> sleep(double seconds, std::stop_token stop) {
        m_waits.push_back(seconds);
        auto wakeup = Wakeup::make();
        if (stop.stop_requested()) co_return;
        m_sleeps.push_back({m_now + seconds, wakeup});
        std::stop_callback onStop(stop, [wakeup] { Wakeup::fire(wakeup); });
        co_await Wakeup::wait(wakeup);
    }

    std::vector<double> m_waits;
    std::vector<Sleep> m_sleeps;
    double m_now = 0;
};

// An opening run in the background: `done`, the error's sentence and its
// code fill in when it ends.
struct OpeningOutcome {
    bool done = false;
    std::optional<QString> error;
    std::optional<std::string> errorCode;
};

inline QCoro::Task<> runOpening(CloudTranscriptionSession* session, QStringList keywords, QString prompt,
                                std::shared_ptr<OpeningOutcome> outcome) {
    try {
        co_await session->open({}, std::move(keywords), std::move(prompt));
    } catch (const VoiceCloudFailure& failure) {
        outcome->error = failure.message();
        outcome->errorCode = failure.code().value_or(QString()).toStdString();
    } catch (const std::exception& error) {
        outcome->error = QString::fromUtf8(error.what());
    }
    outcome->done = true;
}

inline std::shared_ptr<OpeningOutcome> startOpening(CloudTranscriptionSession& session, QStringList keywords = {},
                                                    QString prompt = {}) {
    auto outcome = std::make_shared<OpeningOutcome>();
    runOpening(&session, std::move(keywords), std::move(prompt), outcome);
    return outcome;
}

// A clock whose sleeps all end at once, recording what was asked.
inline Sleeper instantSleeper(std::shared_ptr<std::vector<double>> waits) {
    return [waits](double seconds, std::stop_token) -> QCoro::Task<> {
        waits->push_back(seconds);
        co_return;
    };
}

} // namespace vellora::test
