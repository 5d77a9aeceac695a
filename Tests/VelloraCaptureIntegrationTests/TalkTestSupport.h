#pragma once

#include "VelloraCaptureIntegration/TalkAudioRecords.h"

#include <QByteArray>
#include <QtEndian>

#include <mutex>
#include <vector>

namespace vellora::test {

// Frames of 20 ms (960 bytes) whose samples alternate ±amplitude, so each
// frame's RMS is exactly `amplitude` of full scale (0 gives digital silence).
inline QByteArray frames(int count, double amplitude) {
    QByteArray out(count * 960, '\0');
    const auto value = static_cast<qint16>(std::lround(amplitude * 32768.0));
    for (qsizetype i = 0; i < out.size(); i += 2)
        qToLittleEndian<qint16>(static_cast<qint16>((i / 2) % 2 ? value : -value), out.data() + i);
    return out;
}

// Collects the events of a talk source from its delivery queue.
class EventLog {
public:
    void operator()(const TalkAudioEvent& event) {
        std::lock_guard guard(m_lock);
        m_events.push_back(event);
    }
    std::vector<TalkAudioEvent> events() const {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    template <typename T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& event : events())
            if (const T* item = std::get_if<T>(&event.payload)) out.push_back(*item);
        return out;
    }
    template <typename T>
    size_t count() const {
        return all<T>().size();
    }

private:
    mutable std::mutex m_lock;
    std::vector<TalkAudioEvent> m_events;
};

} // namespace vellora::test
