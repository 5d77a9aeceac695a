#pragma once

#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraProduct/Models/Notes/NoteIndex.h"

#include <QString>
#include <QStringMatcher>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

// One search of one section: its matches in list order, found a page at a
// time. A note matches when its title or its body contains the query,
// compared case-insensitively; labels are not searched. Once the index has
// its trigrams, only the notes that hold the query's rarest trigram are
// compared, so a page costs its matches rather than the library; before
// that, and for queries shorter than three characters, the rows are compared
// in order until the page is full.
class NoteSearch {
public:
    NoteSearch() = default;
    NoteSearch(const NoteIndex& index, const std::vector<LibraryNote>& notes, const QString& section, const QString& query);

    // The next matches after those found so far, at most `wanted`.
    NoteIndex::Rows next(const std::vector<LibraryNote>& notes, std::size_t wanted);
    bool atEnd() const noexcept { return !m_rows || m_next >= m_rows->size(); }

    bool matches(const LibraryNote& note) const;
    // Whether the note at `at` was looked at already.
    bool reached(std::uint32_t at) const;
    // The note at `at` changed after the search began: when not reached
    // yet, it is compared when its turn comes.
    void recheck(std::uint32_t at);
    // How many notes' texts the search compared.
    std::size_t compared() const noexcept { return m_compared; }

private:
    std::uint32_t rank(std::uint32_t at) const;

    std::shared_ptr<const NoteIndex::Rows> m_rows;  // the section's rows, in order
    std::shared_ptr<const NoteIndex::Rows> m_ranks; // each note's place in them
    bool m_narrowed = false;
    std::vector<std::uint64_t> m_candidates; // one bit per place, when narrowed
    std::size_t m_next = 0;                  // the first place not looked at
    QStringMatcher m_matcher;
    // An ASCII query matches an ASCII body as it matches its bytes.
    std::optional<QByteArray> m_asciiQuery;
    std::size_t m_compared = 0;
};

} // namespace vellora
