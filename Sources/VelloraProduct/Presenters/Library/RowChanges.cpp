#include "VelloraProduct/Presenters/Library/RowChanges.h"

#include <algorithm>

namespace vellora {

namespace {

// Marks the members of one longest increasing subsequence of `values`.
std::vector<bool> longestIncreasing(const std::vector<int>& values) {
    std::vector<int> tails; // index of the smallest tail of each length
    std::vector<int> before(values.size(), -1);
    for (int i = 0; i < int(values.size()); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[size_t(i)],
                                         [&](int index, int value) { return values[size_t(index)] < value; });
        if (at != tails.begin()) before[size_t(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> member(values.size(), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[size_t(i)]) member[size_t(i)] = true;
    return member;
}

std::vector<RowChange> blocks(std::span<const int> target, int newCount) {
    const int oldCount = int(target.size());
    int head = 0;
    while (head < oldCount && head < newCount && target[size_t(head)] == head) ++head;
    int tail = 0;
    while (tail < oldCount - head && tail < newCount - head && target[size_t(oldCount - 1 - tail)] == newCount - 1 - tail) ++tail;
    std::vector<RowChange> steps;
    if (oldCount - tail > head) steps.push_back({RowChange::Kind::remove, head, oldCount - tail - 1, 0});
    if (newCount - tail > head) steps.push_back({RowChange::Kind::insert, head, newCount - tail - 1, 0});
    return steps;
}

} // namespace

std::vector<RowChange> rowChanges(std::span<const int> target, int newCount, std::size_t maxSteps) {
    std::vector<RowChange> steps;
    const int oldCount = int(target.size());
    for (int row = oldCount - 1; row >= 0; --row) {
        if (target[size_t(row)] >= 0) continue;
        int first = row;
        while (first > 0 && target[size_t(first - 1)] < 0) --first;
        if (steps.size() == maxSteps) return blocks(target, newCount);
        steps.push_back({RowChange::Kind::remove, first, row, 0});
        row = first;
    }

    std::vector<int> kept; // the new places of the rows that stay, in their order
    kept.reserve(size_t(oldCount));
    for (const int place : target)
        if (place >= 0) kept.push_back(place);
    if (!std::is_sorted(kept.begin(), kept.end())) {
        const std::vector<bool> inOrder = longestIncreasing(kept);
        std::vector<int> moving;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (!inOrder[i]) moving.push_back(kept[i]);
        if (steps.size() + moving.size() > maxSteps) return blocks(target, newCount);
        std::sort(moving.begin(), moving.end());
        std::vector<bool> settled(size_t(newCount), false);
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (inOrder[i]) settled[size_t(kept[i])] = true;
        // Each row, smallest place first, goes right after the last settled
        // row that comes before it in the new order, and is settled then:
        // the settled rows stay in order throughout.
        for (const int place : moving) {
            int from = -1;
            int after = -1;
            for (int row = 0; row < int(kept.size()); ++row) {
                const int at = kept[size_t(row)];
                if (at == place)
                    from = row;
                else if (settled[size_t(at)] && at < place)
                    after = row;
            }
            settled[size_t(place)] = true;
            if (after + 1 == from) continue;
            steps.push_back({RowChange::Kind::move, from, from, after + 1});
            kept.erase(kept.begin() + from);
            kept.insert(kept.begin() + (after < from ? after + 1 : after), place);
        }
    }

    // The rows that stay are in their new order now, each at or above its
    // place: a run of missing places is inserted where it belongs.
    std::size_t next = 0;
    for (int place = 0; place < newCount; ++place) {
        if (next < kept.size() && kept[next] == place) {
            ++next;
            continue;
        }
        int last = place;
        while (last + 1 < newCount && !(next < kept.size() && kept[next] == last + 1)) ++last;
        if (steps.size() == maxSteps) return blocks(target, newCount);
        steps.push_back({RowChange::Kind::insert, place, last, 0});
        place = last;
    }
    return steps;
}

std::vector<RowChange> orderedRowChanges(std::span<const std::uint32_t> before, std::span<const std::uint32_t> after,
                                         std::span<const std::uint32_t> rank, std::size_t maxSteps) {
    const std::size_t oldCount = before.size();
    const std::size_t newCount = after.size();
    const auto byRank = [&](std::uint32_t item, std::uint32_t place) { return rank[item] < place; };
    std::vector<RowChange> steps;
    std::size_t i = 0; // the next former item
    std::size_t j = 0; // the next new item, and the row it takes
    while (i < oldCount || j < newCount) {
        if (i < oldCount && j < newCount && before[i] == after[j]) {
            ++i, ++j;
            continue;
        }
        if (steps.size() == maxSteps) {
            // Past the limit: the rows between the common first and last ones go
            // and come as two blocks.
            std::size_t head = 0;
            while (head < oldCount && head < newCount && before[head] == after[head]) ++head;
            std::size_t tail = 0;
            while (tail < oldCount - head && tail < newCount - head && before[oldCount - 1 - tail] == after[newCount - 1 - tail])
                ++tail;
            steps.clear();
            if (oldCount - tail > head) steps.push_back({RowChange::Kind::remove, int(head), int(oldCount - tail - 1), 0});
            if (newCount - tail > head) steps.push_back({RowChange::Kind::insert, int(head), int(newCount - tail - 1), 0});
            return steps;
        }
        if (j == newCount || (i < oldCount && rank[before[i]] < rank[after[j]])) {
            // The former items before the next new one go.
            const std::size_t end =
                j == newCount
                    ? oldCount
                    : std::size_t(std::lower_bound(before.begin() + i, before.end(), rank[after[j]], byRank) - before.begin());
            steps.push_back({RowChange::Kind::remove, int(j), int(j + end - i - 1), 0});
            i = end;
        } else {
            // The new items before the next former one come.
            const std::size_t end =
                i == oldCount
                    ? newCount
                    : std::size_t(std::lower_bound(after.begin() + j, after.end(), rank[before[i]], byRank) - after.begin());
            steps.push_back({RowChange::Kind::insert, int(j), int(end - 1), 0});
            j = end;
        }
    }
    return steps;
}

} // namespace vellora
