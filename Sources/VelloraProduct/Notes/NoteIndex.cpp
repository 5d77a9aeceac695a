/*
 * Finds a note's position by identifier, gives the sorted rows of a section and prepares the text
 * search, all for one list of notes. reset() takes a whole list but keeps only a pointer to it, so
 * that list must stay in place while lookups run; replace() then carries one changed note into the
 * same structures. Rows and ranks are worked out on first request and kept until reset() or a
 * change that moves a note. The search index is built on a pool thread and taken over by the first
 * searchIndex() call that finds it ready.
 */
#include "VelloraProduct/Notes/NoteIndex.h"

#include <QThreadPool>
#include <QVarLengthArray>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vellora {

namespace {

const QString labelPrefix = QStringLiteral("label:");
const QString allSection = QStringLiteral("notes");
const QString trashSection = QStringLiteral("trash");
// The key of the whole list in the order, before any section filter.
const QString orderKey = QStringLiteral("\u0001order");

// Text order of the list: code-point order of the canonically composed text.
int compareText(const QString& a, const QString& b) {
    if (a.isSimpleText() && b.isSimpleText()) return QString::compare(a, b, Qt::CaseSensitive);
    const QString na = a.normalized(QString::NormalizationForm_C);
    const QString nb = b.normalized(QString::NormalizationForm_C);
    // UTF-16 units would sort U+1F600 (D83D DE00) before U+FF5E; as code points it comes after.
    const auto ua = na.toUcs4();
    const auto ub = nb.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end())   ? -1
           : std::lexicographical_compare(ub.begin(), ub.end(), ua.begin(), ua.end()) ? 1
                                                                                      : 0;
}

// A list's load and the build of its trigrams free as much memory as they
// keep (the rows' texts, the lists' growth), scattered between the notes:
// the allocator keeps those pages until told to hand them back.
void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// A deleted note belongs to the trash alone, whatever its labels. The prefix keeps a label named
// "trash" ("label:trash") apart from the trash section.
bool inSection(const LibraryNote& note, const QString& section) {
    if (section == trashSection) return note.isDeleted();
    if (note.isDeleted()) return false;
    return section == allSection || note.labels.contains(QStringView(section).mid(labelPrefix.size()));
}

} // namespace

NoteInstants NoteInstants::of(const LibraryNote& note) { return {note.createdInstant(), note.updatedInstant()}; }

NoteIndex::~NoteIndex() { stopSearchBuild(); }

// Does not wait for the worker: it shares ownership of the build, sees the flag and drops its
// result. Queued edits go too, as they refer to positions in the old list.
void NoteIndex::stopSearchBuild() {
    if (m_searchBuild) m_searchBuild->stop = true;
    m_searchBuild.reset();
    m_search.reset();
    m_unindexed.clear();
}

void NoteIndex::startSearchBuild(const std::vector<LibraryNote>& notes) {
    stopSearchBuild();
    if (notes.empty()) {
        // An empty list has its index at once; a null from searchIndex() means that none is ready
        // yet.
        m_search.emplace();
        return;
    }
    // The texts are shared, not copied: the worker reads its own handles.
    std::vector<NoteSearchText> texts;
    texts.reserve(notes.size());
    for (const LibraryNote& note : notes) texts.push_back(NoteSearchText::of(note));
    auto build = std::make_shared<SearchBuild>();
    m_searchBuild = build;
    // The task captures the build and the texts but not this object, which may be destroyed while
    // it runs.
    QThreadPool::globalInstance()->start([build, texts = std::move(texts)] {
        NoteSearchIndex index = NoteSearchIndex::build(texts, build->stop);
        if (build->stop) return;
        {
            const std::lock_guard lock(build->mutex);
            build->built.emplace(std::move(index));
        }
        releaseFreedMemory();
    });
}

const NoteSearchIndex* NoteIndex::searchIndex() const {
    if (m_search) return &*m_search;
    if (!m_searchBuild) return nullptr;
    {
        const std::lock_guard lock(m_searchBuild->mutex);
        if (!m_searchBuild->built) return nullptr;
        m_search.emplace(std::move(*m_searchBuild->built));
    }
    // The worker indexed the texts as they were at reset(); the edits queued by replace() since
    // then are added in their order before anyone searches.
    for (const auto& [at, text] : m_unindexed) {
        m_search->add(at, text.title);
        m_search->add(at, text.body.toString());
    }
    m_unindexed.clear();
    return &*m_search;
}

void NoteIndex::reset(const std::vector<LibraryNote>& notes) {
    m_sections.clear();
    m_ranks.clear();
    m_instants.clear();
    m_instants.reserve(notes.size());
    m_notes = &notes;
    // A power of two lets a mask wrap the slots, and at least twice the note count leaves empty
    // slots where every probe ends: 9 notes get 32 slots. Slots hold position + 1, as 0 means
    // empty.
    std::size_t capacity = 16;
    while (capacity < 2 * notes.size()) capacity *= 2;
    m_positions.assign(capacity, 0);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        m_instants.push_back(NoteInstants::of(notes[i]));
        place(notes[i].id, std::uint32_t(i));
    }
    startSearchBuild(notes);
}

std::size_t NoteIndex::home(const QString& id) const { return qHash(id, QHashSeed::globalSeed()) & (m_positions.size() - 1); }

void NoteIndex::place(const QString& id, std::uint32_t at) {
    // A repeated identifier names its last note, as a map's insert would.
    const std::size_t mask = m_positions.size() - 1;
    std::size_t slot = home(id);
    while (m_positions[slot] != 0 && (*m_notes)[m_positions[slot] - 1].id != id) slot = (slot + 1) & mask;
    m_positions[slot] = at + 1;
}

void NoteIndex::unplace(const QString& id, std::uint32_t at) {
    // Found from the home of the identifier it was placed under, by its
    // position (the note at `at` may read another identifier already); then
    // the gap closes: each later entry of the run moves back unless that
    // would put it before its home slot.
    const std::size_t mask = m_positions.size() - 1;
    std::size_t gap = home(id);
    while (m_positions[gap] != 0 && m_positions[gap] != at + 1) gap = (gap + 1) & mask;
    if (m_positions[gap] == 0) return; // a later note of the same identifier took its place
    for (std::size_t next = (gap + 1) & mask; m_positions[next] != 0; next = (next + 1) & mask) {
        const std::size_t wanted = home((*m_notes)[m_positions[next] - 1].id);
        // Whether `wanted` lies cyclically in (gap, next]: then the entry stays.
        const bool stays = gap <= next ? (gap < wanted && wanted <= next) : (gap < wanted || wanted <= next);
        // With 16 slots, gap 14 and next 1, an entry whose home is 15 or 0 stays, while one whose
        // home is 14 moves back into the gap. Otherwise a lookup starting at 14 would stop at the
        // gap and miss it.
        if (stays) continue;
        m_positions[gap] = m_positions[next];
        gap = next;
    }
    m_positions[gap] = 0;
}

void NoteIndex::replace(std::size_t at, const LibraryNote& before, const LibraryNote& after) {
    if (at >= m_instants.size()) return;
    if (before.createdAtUtf8() != after.createdAtUtf8() || before.updatedAtUtf8() != after.updatedAtUtf8())
        m_instants[at] = NoteInstants::of(after);
    if (before.id != after.id) {
        unplace(before.id, std::uint32_t(at));
        place(after.id, std::uint32_t(at));
    }
    // The sorted order and the sections filtered from it are dropped together; an edit of title or
    // body alone keeps them.
    if (movesInList(before, after)) {
        m_sections.clear();
        m_ranks.clear();
    }
    if (m_search) {
        m_search->update(std::uint32_t(at), before.title, after.title);
        if (before.bodyUtf8() != after.bodyUtf8()) m_search->update(std::uint32_t(at), before.body(), after.body());
    } else if (m_searchBuild) {
        // Also taken when the worker has finished but its index has not been taken over yet.
        m_unindexed.push_back({std::uint32_t(at), NoteSearchText::of(after)});
    }
}

std::optional<std::size_t> NoteIndex::find(const QString& id) const {
    // Before the first reset() there are no slots, and the mask would wrap round to a huge value.
    if (m_positions.empty()) return std::nullopt;
    const std::size_t mask = m_positions.size() - 1;
    for (std::size_t slot = home(id); m_positions[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t at = m_positions[slot] - 1;
        if ((*m_notes)[at].id == id) return at;
    }
    return std::nullopt;
}

// Must cover whatever listsBefore() and inSection() read, or kept rows go stale. The update time
// is absent because neither uses it.
bool NoteIndex::movesInList(const LibraryNote& before, const LibraryNote& after) {
    return before.id != after.id || before.pinned != after.pinned || before.createdAtUtf8() != after.createdAtUtf8()
           || before.isDeleted() != after.isDeleted() || before.labels != after.labels;
}

// Pinned notes come first, then the newest created; notes whose creation time did not parse
// follow, by its text in descending order. The identifier settles ties, so that of two notes
// created at the same instant "b" precedes "a".
bool NoteIndex::listsBefore(const LibraryNote& a, std::size_t ia, const LibraryNote& b, std::size_t ib) const {
    if (a.pinned != b.pinned) return a.pinned;
    const auto& ca = m_instants[ia].created;
    const auto& cb = m_instants[ib].created;
    if (ca.has_value() != cb.has_value()) return ca.has_value();
    if (ca && *ca != *cb) return *ca > *cb;
    if (!ca) {
        const int created = compareText(a.createdAt(), b.createdAt());
        if (created != 0) return created > 0;
    }
    return compareText(a.id, b.id) > 0;
}

// Expects the list given to reset(), since the instants are looked up by position. The whole list
// is sorted once, and each section filters that order in one pass. Rows already handed out survive
// a clearing of the cache through their shared pointer.
std::shared_ptr<const NoteIndex::Rows> NoteIndex::section(const std::vector<LibraryNote>& notes, const QString& section) const {
    if (const auto kept = m_sections.find(section); kept != m_sections.end()) return kept->second;
    auto order = m_sections.find(orderKey);
    if (order == m_sections.end()) {
        auto all = std::make_shared<Rows>(notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) (*all)[i] = std::uint32_t(i);
        std::stable_sort(all->begin(), all->end(),
                         [&](std::uint32_t a, std::uint32_t b) { return listsBefore(notes[a], a, notes[b], b); });
        order = m_sections.emplace(orderKey, std::move(all)).first;
    }
    auto rows = std::make_shared<Rows>();
    for (const std::uint32_t i : *order->second)
        if (inSection(notes[i], section)) rows->push_back(i);
    return m_sections.emplace(section, std::move(rows)).first->second;
}

// The inverse of section(): for three notes and rows {2, 0} the ranks are {1, noRank, 0}, so a
// note's row is read directly from its position.
std::shared_ptr<const NoteIndex::Rows> NoteIndex::ranks(const std::vector<LibraryNote>& notes, const QString& section) const {
    if (const auto kept = m_ranks.find(section); kept != m_ranks.end()) return kept->second;
    const auto rows = this->section(notes, section);
    auto ranks = std::make_shared<Rows>(notes.size(), noRank);
    for (std::size_t rank = 0; rank < rows->size(); ++rank) (*ranks)[(*rows)[rank]] = std::uint32_t(rank);
    return m_ranks.emplace(section, std::move(ranks)).first->second;
}

} // namespace vellora
