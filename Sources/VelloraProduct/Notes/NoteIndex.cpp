#include "VelloraProduct/Notes/NoteIndex.h"

#include "VelloraSupport/InternetDateTime.h"

#include <algorithm>

namespace vellora {

namespace {

const QString labelPrefix = QStringLiteral("label:");
const QString allSection = QStringLiteral("notes");
const QString trashSection = QStringLiteral("trash");
// The key of the whole list in the order, before any section filter.
const QString orderKey = QStringLiteral("\u0001order");

std::optional<qint64> instant(const QString& text) {
    const auto parsed = InternetDateTime::parseServiceTimestamp(text);
    return parsed ? std::optional(parsed->toMSecsSinceEpoch()) : std::nullopt;
}

// Text order of the list: code-point order of the canonically composed text.
int compareText(const QString& a, const QString& b) {
    if (a.isSimpleText() && b.isSimpleText()) return QString::compare(a, b, Qt::CaseSensitive);
    const QString na = a.normalized(QString::NormalizationForm_C);
    const QString nb = b.normalized(QString::NormalizationForm_C);
    const auto ua = na.toUcs4();
    const auto ub = nb.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end())   ? -1
           : std::lexicographical_compare(ub.begin(), ub.end(), ua.begin(), ua.end()) ? 1
                                                                                      : 0;
}

bool inSection(const notes::Note& note, const QString& section) {
    if (section == trashSection) return note.deletedAt.has_value();
    if (note.deletedAt) return false;
    return section == allSection || note.labels.contains(QStringView(section).mid(labelPrefix.size()));
}

} // namespace

NoteInstants NoteInstants::of(const notes::Note& note) { return {instant(note.createdAt), instant(note.updatedAt)}; }

void NoteIndex::reset(const std::vector<notes::Note>& notes) {
    m_sections.clear();
    m_instants.clear();
    m_instants.reserve(notes.size());
    m_position.clear();
    m_position.reserve(qsizetype(notes.size()));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        m_instants.push_back(NoteInstants::of(notes[i]));
        m_position.insert(notes[i].id, std::uint32_t(i));
    }
}

void NoteIndex::replace(std::size_t at, const notes::Note& before, const notes::Note& after) {
    if (at >= m_instants.size()) return;
    if (before.createdAt != after.createdAt || before.updatedAt != after.updatedAt)
        m_instants[at] = NoteInstants::of(after);
    if (before.id != after.id) {
        m_position.remove(before.id);
        m_position.insert(after.id, std::uint32_t(at));
    }
    if (movesInList(before, after)) m_sections.clear();
}

std::optional<std::size_t> NoteIndex::find(const QString& id) const {
    const auto found = m_position.constFind(id);
    if (found == m_position.cend()) return std::nullopt;
    return *found;
}

bool NoteIndex::movesInList(const notes::Note& before, const notes::Note& after) {
    return before.id != after.id || before.pinned != after.pinned || before.createdAt != after.createdAt ||
           before.deletedAt.has_value() != after.deletedAt.has_value() || before.labels != after.labels;
}

bool NoteIndex::listsBefore(const notes::Note& a, std::size_t ia, const notes::Note& b, std::size_t ib) const {
    if (a.pinned != b.pinned) return a.pinned;
    const auto& ca = m_instants[ia].created;
    const auto& cb = m_instants[ib].created;
    if (ca.has_value() != cb.has_value()) return ca.has_value();
    if (ca && *ca != *cb) return *ca > *cb;
    if (!ca) {
        const int created = compareText(a.createdAt, b.createdAt);
        if (created != 0) return created > 0;
    }
    return compareText(a.id, b.id) > 0;
}

std::shared_ptr<const NoteIndex::Rows> NoteIndex::section(const std::vector<notes::Note>& notes,
                                                          const QString& section) const {
    if (const auto kept = m_sections.find(section); kept != m_sections.end()) return kept->second;
    auto order = m_sections.find(orderKey);
    if (order == m_sections.end()) {
        auto all = std::make_shared<Rows>(notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) (*all)[i] = std::uint32_t(i);
        std::stable_sort(all->begin(), all->end(), [&](std::uint32_t a, std::uint32_t b) {
            return listsBefore(notes[a], a, notes[b], b);
        });
        order = m_sections.emplace(orderKey, std::move(all)).first;
    }
    auto rows = std::make_shared<Rows>();
    for (const std::uint32_t i : *order->second)
        if (inSection(notes[i], section)) rows->push_back(i);
    return m_sections.emplace(section, std::move(rows)).first->second;
}

} // namespace vellora
