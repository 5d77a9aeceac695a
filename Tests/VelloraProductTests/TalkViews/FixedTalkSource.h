#pragma once

#include "VelloraProduct/Presenters/TalkViews/CloudTalkSource.h"

#include <functional>
#include <vector>

namespace vellora::test {

// Readings set by the test, for a Talk view shown in a state that would
// otherwise take a whole conversation; the operations are recorded, the
// edits change the readings.
class FixedTalkSource final : public CloudTalkSource {
public:
    explicit FixedTalkSource(CloudTalkReadings readings) : r(std::move(readings)) {}
    CloudTalkReadings readings() const override { return r; }
    QCoro::Task<> run(Operation operation) override {
        ran.push_back(operation);
        co_return;
    }
    QCoro::Task<> setMuted(bool muted) override {
        update([&](CloudTalkReadings& r) { r.muted = muted; });
        co_return;
    }
    QCoro::Task<> undo(QString changeID) override {
        undone.push_back(changeID);
        co_return;
    }
    void setLanguage(const QString& language) override {
        update([&](CloudTalkReadings& r) { r.language = language; });
    }
    void setInstructions(const QString& instructions) override {
        update([&](CloudTalkReadings& r) { r.instructions = instructions; });
    }
    void setAutoStopSeconds(qint64 seconds) override {
        update([&](CloudTalkReadings& r) { r.autoStopSeconds = seconds; });
    }
    void update(const std::function<void(CloudTalkReadings&)>& change) {
        change(r);
        Q_EMIT changed();
    }

    CloudTalkReadings r;
    std::vector<Operation> ran;
    std::vector<QString> undone;
};

} // namespace vellora::test
