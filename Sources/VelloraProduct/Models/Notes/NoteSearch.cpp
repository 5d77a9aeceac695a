#include "VelloraProduct/Models/Notes/NoteSearch.h"

#include <algorithm>
#include <bit>

namespace vellora {

NoteSearch::NoteSearch(const NoteIndex& index, const std::vector<LibraryNote>& notes, const QString& section,
                       const QString& query)
    : m_rows(index.section(notes, section)), m_ranks(index.ranks(notes, section)), m_matcher(query, Qt::CaseInsensitive) {
    if (std::all_of(query.begin(), query.end(), [](QChar c) { return c.unicode() < 0x80; })) m_asciiQuery = query.toLatin1();
    const NoteSearchIndex* trigrams = index.searchIndex();
    const NoteSearchIndex::Candidates candidates = trigrams ? trigrams->candidates(query) : NoteSearchIndex::Candidates{};
    m_narrowed = candidates.narrowed;
    if (!m_narrowed) return;
    m_candidates.assign((m_rows->size() + 63) / 64, 0);
    if (!candidates.notes) return;
    // The one loop over every candidate. Notes are held much in list order,
    // so neighbouring candidates mostly share a word of the bits: it is
    // gathered in a register and stored once, not read back from memory at
    // each candidate.
    const NoteIndex::Rows& ranks = *m_ranks;
    std::uint64_t* const bits = m_candidates.data();
    std::uint32_t word = 0;
    std::uint64_t gathered = 0;
    for (const std::uint32_t at : *candidates.notes) {
        const std::uint32_t place = at < ranks.size() ? ranks[at] : NoteIndex::noRank;
        if (place == NoteIndex::noRank) continue;
        if (place / 64 != word) {
            bits[word] |= gathered;
            word = place / 64;
            gathered = 0;
        }
        gathered |= std::uint64_t(1) << (place % 64);
    }
    if (gathered) bits[word] |= gathered;
}

std::uint32_t NoteSearch::rank(std::uint32_t at) const {
    return m_ranks && at < m_ranks->size() ? (*m_ranks)[at] : NoteIndex::noRank;
}

bool NoteSearch::matches(const LibraryNote& note) const {
    if (m_matcher.indexIn(note.title) >= 0) return true;
    // Case folding maps a few letters outside ASCII onto ASCII ones (the
    // Kelvin sign onto "k"): only both sides in ASCII compare as bytes.
    if (m_asciiQuery && note.bodyIsAscii()) {
        const QUtf8StringView body = note.bodyUtf8();
        return QLatin1StringView(body.data(), body.size()).indexOf(QLatin1StringView(*m_asciiQuery), 0, Qt::CaseInsensitive) >= 0;
    }
    return m_matcher.indexIn(note.body()) >= 0;
}

bool NoteSearch::reached(std::uint32_t at) const {
    const std::uint32_t place = rank(at);
    return place != NoteIndex::noRank && place < m_next;
}

void NoteSearch::recheck(std::uint32_t at) {
    const std::uint32_t place = rank(at);
    if (m_narrowed && place != NoteIndex::noRank && place >= m_next) m_candidates[place / 64] |= std::uint64_t(1) << (place % 64);
}

NoteIndex::Rows NoteSearch::next(const std::vector<LibraryNote>& notes, std::size_t wanted) {
    NoteIndex::Rows found;
    if (!m_rows) return found;
    const NoteIndex::Rows& rows = *m_rows;
    while (found.size() < wanted && m_next < rows.size()) {
        if (m_narrowed) {
            std::size_t word = m_next / 64;
            std::uint64_t bits = m_candidates[word] & (~std::uint64_t(0) << (m_next % 64));
            while (bits == 0 && ++word < m_candidates.size()) bits = m_candidates[word];
            if (bits == 0) {
                m_next = rows.size();
                break;
            }
            m_next = word * 64 + std::size_t(std::countr_zero(bits));
        }
        const std::uint32_t at = rows[m_next++];
        ++m_compared;
        if (at < notes.size() && matches(notes[at])) found.push_back(at);
    }
    return found;
}

} // namespace vellora
