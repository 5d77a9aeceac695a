#include "VelloraProduct/Models/Notes/NoteSearchIndex.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace vellora {

namespace {

std::uint64_t trigram(const char16_t* at) {
    return std::uint64_t(at[0]) << 32 | std::uint64_t(at[1]) << 16 | std::uint64_t(at[2]);
}

void append(char32_t point, std::u16string& out) {
    if (QChar::requiresSurrogates(point)) {
        out.push_back(QChar::highSurrogate(point));
        out.push_back(QChar::lowSurrogate(point));
    } else {
        out.push_back(char16_t(point));
    }
}

// An edit changes one stretch of a text: only trigrams that reach into it
// are new, so a key in a long note costs the key, not the note. The stretch
// of `is` that holds them: the units that differ from `was`, widened to
// whole code points (`continues` tells a unit that does not start one), then
// by two code points on each side, as a trigram spans at most three. Empty
// when the texts are equal.
template <typename Unit, typename Continues>
std::pair<qsizetype, qsizetype> changedStretch(const Unit* was, qsizetype wasSize, const Unit* is, qsizetype size,
                                               Continues continues) {
    // Most texts of a note saved or read again are unchanged.
    if (wasSize == size && (was == is || std::memcmp(was, is, size * sizeof(Unit)) == 0)) return {0, 0};
    const qsizetype shorter = std::min(wasSize, size);
    // Compared a block at a time first: a long body is mostly equal.
    constexpr qsizetype block = 4096;
    qsizetype prefix = 0;
    while (prefix + block <= shorter && std::memcmp(was + prefix, is + prefix, block * sizeof(Unit)) == 0) prefix += block;
    while (prefix < shorter && was[prefix] == is[prefix]) ++prefix;
    if (prefix == wasSize && prefix == size) return {0, 0};
    const Unit* wasEnd = was + wasSize;
    const Unit* isEnd = is + size;
    qsizetype suffix = 0;
    while (suffix + block <= shorter - prefix
           && std::memcmp(wasEnd - suffix - block, isEnd - suffix - block, block * sizeof(Unit)) == 0)
        suffix += block;
    while (suffix < shorter - prefix && wasEnd[-1 - suffix] == isEnd[-1 - suffix]) ++suffix;
    const auto codePointBefore = [&](qsizetype at) {
        do --at;
        while (at > 0 && continues(at));
        return at;
    };
    const auto codePointAfter = [&](qsizetype at) {
        do ++at;
        while (at < size && continues(at));
        return at;
    };
    qsizetype from = prefix;
    while (from > 0 && from < size && continues(from)) --from;
    for (int step = 0; step < 2 && from > 0; ++step) from = codePointBefore(from);
    qsizetype to = size - suffix;
    while (to < size && continues(to)) ++to;
    for (int step = 0; step < 2 && to < size; ++step) to = codePointAfter(to);
    return {from, to};
}

} // namespace

void NoteSearchIndex::fold(QStringView text, std::u16string& out) {
    out.clear();
    out.reserve(std::size_t(text.size()));
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            out.push_back(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            append(QChar::toCaseFolded(QChar::surrogateToUcs4(unit, units[i + 1])), out);
            ++i;
        } else {
            append(QChar::toCaseFolded(char32_t(unit)), out);
        }
    }
}

void NoteSearchIndex::fold(QUtf8StringView text, std::u16string& out) {
    out.clear();
    out.reserve(std::size_t(text.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead >= 'A' && lead <= 'Z' ? char16_t(lead + 32) : char16_t(lead));
            ++i;
            continue;
        }
        // Valid UTF-8 (as the store and the conversion write it): the lead
        // byte gives the length.
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t point = lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < size; ++k) point = (point << 6) | (bytes[i + k] & 0x3F);
        i += length;
        append(QChar::toCaseFolded(point), out);
    }
}

NoteSearchIndex::Slots* NoteSearchIndex::list(std::uint64_t key) {
    const auto found = m_lookup.constFind(key);
    if (found != m_lookup.cend()) return *found == everyNote ? nullptr : &m_lists[*found];
    m_lookup.insert(key, std::uint32_t(m_lists.size()));
    return &m_lists.emplace_back();
}

NoteSearchIndex NoteSearchIndex::build(const std::vector<NoteSearchText>& texts, const std::atomic<bool>& stop) {
    NoteSearchIndex index;
    std::u16string folded;
    // Texts repeat their trigrams: a small cache of recent lists spares most
    // lookups. It holds list numbers, which stay valid as lists are added.
    struct Recent {
        std::uint64_t key = ~std::uint64_t(0);
        std::uint32_t list = 0;
    };
    std::array<Recent, 1024> recent{};
    for (std::uint32_t slot = 0; slot < texts.size(); ++slot) {
        if (slot % 1024 == 0 && stop.load(std::memory_order_relaxed)) break;
        for (int part = 0; part < 2; ++part) {
            if (part == 0)
                fold(QStringView(texts[slot].title), folded);
            else
                fold(texts[slot].body, folded);
            for (std::size_t i = 0; i + 2 < folded.size(); ++i) {
                const std::uint64_t key = trigram(folded.data() + i);
                Recent& cached = recent[(key ^ key >> 17 ^ key >> 33) % recent.size()];
                if (cached.key != key) {
                    index.list(key);
                    cached = {key, index.m_lookup.value(key)};
                }
                Slots& notes = index.m_lists[cached.list];
                if (notes.empty() || notes.back() != slot) notes.push_back(slot);
            }
        }
    }
    // A trigram that most notes hold narrows little, and its list would take
    // four bytes per note: it is kept as held by every note instead.
    for (auto entry = index.m_lookup.begin(); entry != index.m_lookup.end(); ++entry) {
        Slots& notes = index.m_lists[*entry];
        if (notes.size() > texts.size() / 2 && notes.size() > 64) {
            Slots().swap(notes);
            *entry = everyNote;
        } else {
            notes.shrink_to_fit();
        }
    }
    return index;
}

void NoteSearchIndex::add(std::uint32_t slot, QStringView text) {
    std::u16string folded;
    fold(text, folded);
    for (std::size_t i = 0; i + 2 < folded.size(); ++i) {
        Slots* const held = list(trigram(folded.data() + i));
        if (!held) continue;
        Slots& notes = *held;
        const auto at = std::lower_bound(notes.begin(), notes.end(), slot);
        if (at == notes.end() || *at != slot) notes.insert(at, slot);
    }
}

void NoteSearchIndex::update(std::uint32_t slot, QStringView before, QStringView after) {
    const char16_t* is = after.utf16();
    const auto [from, to] = changedStretch(before.utf16(), before.size(), is, after.size(),
                                           [is](qsizetype at) { return QChar::isLowSurrogate(is[at]); });
    if (to > from) add(slot, after.sliced(from, to - from));
}

void NoteSearchIndex::update(std::uint32_t slot, QUtf8StringView before, QUtf8StringView after) {
    const char* is = after.data();
    const auto [from, to] = changedStretch(before.data(), before.size(), is, after.size(),
                                           [is](qsizetype at) { return (static_cast<unsigned char>(is[at]) & 0xC0) == 0x80; });
    if (to > from) add(slot, QString::fromUtf8(after.sliced(from, to - from)));
}

NoteSearchIndex::Candidates NoteSearchIndex::candidates(QStringView query) const {
    std::u16string folded;
    fold(query, folded);
    if (folded.size() < 3) return {};
    const Slots* shortest = nullptr;
    for (std::size_t i = 0; i + 2 < folded.size(); ++i) {
        const auto found = m_lookup.constFind(trigram(folded.data() + i));
        if (found == m_lookup.cend()) return {true, nullptr};
        if (*found == everyNote) continue;
        const Slots& notes = m_lists[*found];
        if (!shortest || notes.size() < shortest->size()) shortest = &notes;
    }
    // Every trigram of the query is held by most notes: none narrows.
    if (!shortest) return {};
    return {true, shortest};
}

} // namespace vellora
