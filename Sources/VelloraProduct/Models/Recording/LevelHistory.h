#pragma once

#include <QList>
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

namespace vellora {

// The newest microphone levels of a recording, oldest first, at most
// `capacity` of them. A fixed, contiguous value: the recording models keep
// one, and their readings copy it without allocating; only the list handed
// to QML is built, once per reading. A level beyond the capacity drops the
// oldest.
class LevelHistory {
public:
    static constexpr std::size_t capacity = 36;

    LevelHistory() = default;
    // The newest `capacity` of `levels`, oldest first.
    LevelHistory(std::initializer_list<double> levels) {
        for (double level : levels) push(level);
    }

    void push(double level) noexcept {
        if (m_size == capacity) {
            std::copy(m_levels.begin() + 1, m_levels.end(), m_levels.begin());
            --m_size;
        }
        m_levels[m_size++] = level;
    }
    void clear() noexcept { m_size = 0; }

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    const double* begin() const noexcept { return m_levels.data(); }
    const double* end() const noexcept { return m_levels.data() + m_size; }
    double operator[](std::size_t index) const noexcept { return m_levels[index]; }
    std::span<const double> values() const noexcept { return {m_levels.data(), m_size}; }
    // The newest level; none heard yet reads as silence.
    double newest() const noexcept { return m_size ? m_levels[m_size - 1] : 0.0; }

    // The levels as QML reads them, oldest first.
    QList<double> toList() const { return {begin(), end()}; }

    friend bool operator==(const LevelHistory& a, const LevelHistory& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::array<double, capacity> m_levels{};
    std::size_t m_size = 0;
};

} // namespace vellora
