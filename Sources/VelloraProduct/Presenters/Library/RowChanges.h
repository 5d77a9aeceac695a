#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vellora {

// One step that turns a list's former rows into its new ones, in the rows
// of the list as the steps before it left them.
struct RowChange {
    enum class Kind { remove, move, insert };
    Kind kind;
    int first; // remove, insert: the first row; move: the row that moves
    int last;  // remove, insert: the last row; move: the same row
    int to;    // move: the row it goes before, counted before the move
    friend bool operator==(const RowChange&, const RowChange&) = default;
};

// The steps from the former rows to the new ones, for a view that keeps
// the delegates of the rows that stay: the removals (from the end), the
// moves of the rows that changed places (as few as keep the others in
// order), then the insertions (from the top). `target[i]` is the place in
// the new rows of former row i, -1 when it goes; each place is named at most
// once and `newCount` counts them all. When that takes more than
// `maxSteps` steps (a filter that keeps every other row), the rows between
// the common first and last ones are removed and inserted as two blocks
// instead, so that the view hears of two changes rather than thousands.
std::vector<RowChange> rowChanges(std::span<const int> target, int newCount, std::size_t maxSteps);

// The same for two lists of the same items in one order, `rank` giving each
// item's place in it: no item moves, and the steps (removals and insertions
// from the top, each at the row where the new list has it) are found by
// runs, so that their cost follows the steps rather than the lists.
std::vector<RowChange> orderedRowChanges(std::span<const std::uint32_t> before, std::span<const std::uint32_t> after,
                                         std::span<const std::uint32_t> rank, std::size_t maxSteps);

} // namespace vellora
