#include "VelloraProduct/Models/Notes/NoteIndex.h"

#include <QThreadPool>
#include <QVarLengthArray>
#include <algorithm>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vellora {

namespace {

const QString labelPrefix = QStringLiteral("label:");
const QString allSection = QStringLiteral("notes");
const QString trashSection = QStringLiteral("trash");

// A list's load and the build of its trigrams free as much memory as they
// keep (the rows' texts, the lists' growth), scattered between the notes:
// the allocator keeps those pages until told to hand them back.
// Under the address sanitizer its allocator serves every allocation: the C
// library's has nothing to hand back, and trimming its unused arenas from a
// pool thread reads them before they are set up.
void releaseFreedMemory() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}

// Each position's place in `order` (a list of positions), noRank for the
// `count` positions it leaves out.
NoteIndex::Rows ranksOf(const NoteIndex::Rows& order, std::size_t count) {
    NoteIndex::Rows ranks(count, NoteIndex::noRank);
    for (std::size_t rank = 0; rank < order.size(); ++rank) ranks[order[rank]] = std::uint32_t(rank);
    return ranks;
}

// Whether the two creation stamps order a note alike: the same instant, or,
// where neither parses, the same text.
bool sameCreation(const LibraryNote& a, const LibraryNote& b) {
    const std::optional<qint64> at = a.createdInstant();
    const std::optional<qint64> bt = b.createdInstant();
    if (at || bt) return at == bt;
    return a.createdAt() == b.createdAt();
}

// Which notes a section holds, told once for a walk over many notes.
class SectionMembers {
public:
    explicit SectionMembers(const QString& section)
        : m_trash(section == trashSection), m_all(section == allSection), m_label(QStringView(section).mid(labelPrefix.size())) {}

    bool contains(const LibraryNote& note) const {
        if (m_trash) return note.isDeleted();
        if (note.isDeleted()) return false;
        return m_all || note.labels.contains(m_label);
    }

private:
    bool m_trash, m_all;
    QStringView m_label;
};

bool inSection(const LibraryNote& note, const QString& section) { return SectionMembers(section).contains(note); }

// `rows` (positions in list order) without `at`, then, when it `belongs`,
// with it at its place: after the rows that list before it. Kept apart: a
// reader may still hold `rows`.
template <typename ListsBefore>
NoteIndex::Rows movedTo(const NoteIndex::Rows& rows, std::uint32_t at, bool belongs, const ListsBefore& listsBeforeIt) {
    NoteIndex::Rows moved;
    moved.reserve(rows.size() + 1);
    for (const std::uint32_t other : rows)
        if (other != at) moved.push_back(other);
    if (belongs) moved.insert(std::partition_point(moved.begin(), moved.end(), listsBeforeIt), at);
    return moved;
}

} // namespace

NoteIndex::~NoteIndex() {
    stopSearchBuild();
    stopOrderBuild();
}

void NoteIndex::stopOrderBuild() const {
    if (m_orderBuild) m_orderBuild->stop = true;
    m_orderBuild.reset();
}

NoteIndex::OrderInputs NoteIndex::orderInputs(const std::vector<LibraryNote>& notes, const std::vector<NoteOrderKey>& keys) {
    // The identifiers are shared, not copied; the stamps that do not parse
    // are few.
    OrderInputs inputs;
    if (notes.size() < 2) return inputs;
    inputs.keys = keys;
    inputs.ids.reserve(notes.size());
    inputs.deleted.resize(notes.size());
    for (std::size_t at = 0; at < notes.size(); ++at) {
        inputs.ids.push_back(notes[at].id);
        if (!keys[at].hasInstant()) inputs.unparsed.emplace_back(std::uint32_t(at), notes[at].createdAt());
        inputs.deleted[at] = notes[at].isDeleted();
    }
    return inputs;
}

void NoteIndex::startOrderBuild(OrderInputs inputs) {
    stopOrderBuild();
    if (inputs.ids.size() < 2) return;
    auto build = std::make_shared<OrderBuild>();
    m_orderBuild = build;
    QThreadPool::globalInstance()->start([build, keys = std::move(inputs.keys), ids = std::move(inputs.ids),
                                          unparsed = std::move(inputs.unparsed), deleted = std::move(inputs.deleted)] {
        if (build->stop) return;
        const NoteOrderTexts texts{[&](std::uint32_t at) {
                                       const auto found = std::lower_bound(unparsed.begin(), unparsed.end(), at,
                                                                           [](const std::pair<std::uint32_t, QString>& entry,
                                                                              std::uint32_t a) { return entry.first < a; });
                                       return found != unparsed.end() && found->first == at ? found->second : QString();
                                   },
                                   [&](std::uint32_t at) { return ids[at]; }};
        Order order{sortedOrder(keys, texts), {}, {}};
        // The rest walks the list in order, which the main thread would
        // do at the first opening of the window's list.
        order.ranks = ranksOf(order.rows, keys.size());
        order.notes.reserve(order.rows.size());
        for (const std::uint32_t at : order.rows)
            if (!deleted[at]) order.notes.push_back(at);
        const std::lock_guard lock(build->mutex);
        if (!build->stop) build->built.emplace(std::move(order));
    });
}

NoteOrderTexts NoteIndex::texts(const std::vector<LibraryNote>& notes) const {
    return {[&notes](std::uint32_t at) { return notes[at].createdAt(); }, [&notes](std::uint32_t at) { return notes[at].id; }};
}

void NoteIndex::adoptBuiltOrder() const {
    if (m_order || !m_orderBuild) return;
    const std::lock_guard lock(m_orderBuild->mutex);
    if (!m_orderBuild->built) return;
    Order& built = *m_orderBuild->built;
    m_order = std::make_shared<const Rows>(std::move(built.rows));
    m_orderRanks = std::make_shared<const Rows>(std::move(built.ranks));
    m_sections.emplace(allSection, std::make_shared<const Rows>(std::move(built.notes)));
}

std::shared_ptr<const NoteIndex::Rows> NoteIndex::order(const std::vector<LibraryNote>& notes) const {
    if (m_order) return m_order;
    adoptBuiltOrder();
    // Asked for before the worker finished: sorted here, by the same keys.
    if (!m_order) m_order = std::make_shared<const Rows>(sortedOrder(m_keys, texts(notes)));
    stopOrderBuild();
    return m_order;
}

void NoteIndex::stopSearchBuild() {
    if (m_searchBuild) m_searchBuild->stop = true;
    m_searchBuild.reset();
    m_search.reset();
    m_unindexed.clear();
}

std::vector<NoteSearchText> NoteIndex::searchTexts(const std::vector<LibraryNote>& notes) {
    // The texts are shared, not copied: the worker reads its own handles.
    std::vector<NoteSearchText> texts;
    texts.reserve(notes.size());
    for (const LibraryNote& note : notes) texts.push_back(NoteSearchText::of(note));
    return texts;
}

void NoteIndex::startSearchBuild(std::vector<NoteSearchText> texts) {
    stopSearchBuild();
    if (texts.empty()) {
        m_search.emplace();
        return;
    }
    auto build = std::make_shared<SearchBuild>();
    m_searchBuild = build;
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
    for (auto& [at, text] : std::exchange(m_unindexed, {})) indexText(at, std::move(text));
    return &*m_search;
}

NoteIndex::Prepared NoteIndex::prepare(const std::vector<LibraryNote>& notes) {
    Prepared prepared;
    prepared.keys.reserve(notes.size());
    std::size_t capacity = 16;
    while (capacity < 2 * notes.size()) capacity *= 2;
    prepared.positions.assign(capacity, 0);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        prepared.keys.push_back(NoteOrderKey::of(notes[i], notes[i].createdInstant()));
        placeIn(prepared.positions, notes, notes[i].id, std::uint32_t(i));
    }
    prepared.order = orderInputs(notes, prepared.keys);
    prepared.texts = searchTexts(notes);
    prepared.list = notes.data();
    return prepared;
}

void NoteIndex::reset(const std::vector<LibraryNote>& notes) { reset(notes, prepare(notes)); }

void NoteIndex::reset(const std::vector<LibraryNote>& notes, Prepared prepared) {
    // Prepared for another list: made again here.
    if (prepared.list != notes.data() || prepared.keys.size() != notes.size()) prepared = prepare(notes);
    m_sections.clear();
    m_ranks.clear();
    m_order.reset();
    m_orderRanks.reset();
    m_notes = &notes;
    m_keys = std::move(prepared.keys);
    m_positions = std::move(prepared.positions);
    startOrderBuild(std::move(prepared.order));
    startSearchBuild(std::move(prepared.texts));
}

void NoteIndex::growPositions(std::size_t capacity) {
    m_positions.assign(capacity, 0);
    for (std::size_t i = 0; i < m_keys.size(); ++i) place((*m_notes)[i].id, std::uint32_t(i));
}

void NoteIndex::append() {
    if (!m_notes || m_notes->size() != m_keys.size() + 1) return;
    const std::uint32_t at = std::uint32_t(m_keys.size());
    const LibraryNote& note = (*m_notes)[at];
    m_keys.push_back(NoteOrderKey::of(note, note.createdInstant()));
    // Kept at most half full; a grown table places every note, this one too.
    if (2 * m_keys.size() > m_positions.size())
        growPositions(2 * m_positions.size());
    else
        place(note.id, at);
    placeInOrder(at);
    indexText(at, NoteSearchText::of(note));
}

void NoteIndex::refill(const std::vector<LibraryNote>& notes, const std::vector<LibraryNote>& former,
                       const std::vector<std::size_t>& changed) {
    m_notes = &notes;
    bool reordered = false;
    bool resectioned = false;
    for (const std::size_t at : changed) {
        const LibraryNote& before = former[at];
        const LibraryNote& after = notes[at];
        if (!movesInList(before, after)) continue;
        resectioned = true;
        // Its key is made of these: the same, it keeps its place in the order.
        if (before.pinned == after.pinned && sameCreation(before, after) && equalTexts(before.id, after.id)) continue;
        const NoteOrderKey key = NoteOrderKey::of(after, after.createdInstant());
        reordered = reordered || !(key == m_keys[at]) || !sameCreation(before, after);
        m_keys[at] = key;
    }
    if (resectioned) {
        adoptBuiltOrder();
        m_sections.clear();
        m_ranks.clear();
        // A worker still sorting sorted the former list; an order that no
        // note left stays.
        if (reordered || !m_order) {
            m_order.reset();
            m_orderRanks.reset();
            startOrderBuild(orderInputs(notes, m_keys));
        } else {
            stopOrderBuild();
        }
    }
    // Trigrams built already are taken first: they read as the former list.
    if (searchIndex()) {
        for (const std::size_t at : changed) updateSearchText(std::uint32_t(at), former[at], notes[at]);
    } else if (m_searchBuild && !changed.empty()) {
        // The trigrams being built read the former texts.
        startSearchBuild(searchTexts(notes));
    }
}

void NoteIndex::placeInOrder(std::uint32_t at) {
    // A worker's order sorted the note where it was: the one note leaves its
    // place and takes its new one, in the order and in each section kept.
    adoptBuiltOrder();
    stopOrderBuild();
    m_ranks.clear();
    m_orderRanks.reset();
    if (!m_order) {
        m_sections.clear();
        return;
    }
    const NoteOrderTexts texts = this->texts(*m_notes);
    const auto listsBeforeIt = [&](std::uint32_t other) { return listsBefore(m_keys, other, at, texts); };
    m_order = std::make_shared<const Rows>(movedTo(*m_order, at, true, listsBeforeIt));
    const LibraryNote& note = (*m_notes)[at];
    for (auto& [name, rows] : m_sections)
        rows = std::make_shared<const Rows>(movedTo(*rows, at, inSection(note, name), listsBeforeIt));
}

void NoteIndex::updateSearchText(std::uint32_t at, const LibraryNote& before, const LibraryNote& after) {
    m_search->update(at, before.title, after.title);
    m_search->update(at, before.bodyUtf8(), after.bodyUtf8());
}

void NoteIndex::indexText(std::uint32_t at, NoteSearchText text) const {
    if (m_search) {
        m_search->add(at, text.title);
        m_search->add(at, text.body.toString());
    } else if (m_searchBuild) {
        m_unindexed.push_back({at, std::move(text)});
    }
}

std::size_t NoteIndex::home(const QString& id, std::size_t tableSize) {
    return qHash(id, QHashSeed::globalSeed()) & (tableSize - 1);
}

std::size_t NoteIndex::home(const QString& id) const { return home(id, m_positions.size()); }

void NoteIndex::place(const QString& id, std::uint32_t at) { placeIn(m_positions, *m_notes, id, at); }

void NoteIndex::placeIn(std::vector<std::uint32_t>& positions, const std::vector<LibraryNote>& notes, const QString& id,
                        std::uint32_t at) {
    // A repeated identifier names its last note, as a map's insert would.
    const std::size_t mask = positions.size() - 1;
    std::size_t slot = home(id, positions.size());
    while (positions[slot] != 0 && notes[positions[slot] - 1].id != id) slot = (slot + 1) & mask;
    positions[slot] = at + 1;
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
        if (stays) continue;
        m_positions[gap] = m_positions[next];
        gap = next;
    }
    m_positions[gap] = 0;
}

void NoteIndex::replace(std::size_t at, const LibraryNote& before, const LibraryNote& after) {
    if (at >= m_keys.size()) return;
    if (before.id != after.id) {
        unplace(before.id, std::uint32_t(at));
        place(after.id, std::uint32_t(at));
    }
    if (movesInList(before, after)) {
        m_keys[at] = NoteOrderKey::of(after, after.createdInstant());
        placeInOrder(std::uint32_t(at));
    }
    if (m_search) {
        updateSearchText(std::uint32_t(at), before, after);
    } else if (m_searchBuild) {
        // Only the newest text of a note waits: a note saved on every key
        // would otherwise keep each saved body until the first search.
        const auto waiting = std::find_if(m_unindexed.begin(), m_unindexed.end(),
                                          [&](const auto& entry) { return entry.first == std::uint32_t(at); });
        if (waiting != m_unindexed.end())
            waiting->second = NoteSearchText::of(after);
        else
            m_unindexed.push_back({std::uint32_t(at), NoteSearchText::of(after)});
    }
}

std::optional<std::size_t> NoteIndex::find(const QString& id) const {
    if (m_positions.empty()) return std::nullopt;
    const std::size_t mask = m_positions.size() - 1;
    for (std::size_t slot = home(id); m_positions[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t at = m_positions[slot] - 1;
        if ((*m_notes)[at].id == id) return at;
    }
    return std::nullopt;
}

bool NoteIndex::movesInList(const LibraryNote& before, const LibraryNote& after) {
    return !equalTexts(before.id, after.id) || before.pinned != after.pinned || !sameCreation(before, after)
           || before.isDeleted() != after.isDeleted() || !equalTexts(before.labels, after.labels);
}

std::shared_ptr<const NoteIndex::Rows> NoteIndex::section(const std::vector<LibraryNote>& notes, const QString& section) const {
    if (const auto kept = m_sections.find(section); kept != m_sections.end()) return kept->second;
    const auto all = order(notes);
    // The worker's order may have brought this section along.
    if (const auto kept = m_sections.find(section); kept != m_sections.end()) return kept->second;
    auto rows = std::make_shared<Rows>();
    const SectionMembers members(section);
    for (const std::uint32_t i : *all)
        if (members.contains(notes[i])) rows->push_back(i);
    return m_sections.emplace(section, std::move(rows)).first->second;
}

std::shared_ptr<const NoteIndex::Rows> NoteIndex::orderRanks(const std::vector<LibraryNote>& notes) const {
    const auto all = order(notes);
    if (!m_orderRanks) m_orderRanks = std::make_shared<const Rows>(ranksOf(*all, notes.size()));
    return m_orderRanks;
}

std::shared_ptr<const NoteIndex::Rows> NoteIndex::ranks(const std::vector<LibraryNote>& notes, const QString& section) const {
    if (const auto kept = m_ranks.find(section); kept != m_ranks.end()) return kept->second;
    const auto rows = this->section(notes, section);
    return m_ranks.emplace(section, std::make_shared<const Rows>(ranksOf(*rows, notes.size()))).first->second;
}

} // namespace vellora
