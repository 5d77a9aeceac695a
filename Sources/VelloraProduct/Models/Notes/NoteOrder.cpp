#include "VelloraProduct/Models/Notes/NoteOrder.h"

#include <algorithm>
#include <numeric>

namespace vellora {

namespace {

constexpr quint64 unpinnedBit = quint64(1) << 63;
constexpr quint64 noInstantBit = quint64(1) << 62;
constexpr qint64 instantSpan = qint64(1) << 61;

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

NoteOrderKey NoteOrderKey::of(const LibraryNote& note, std::optional<qint64> created) {
    NoteOrderKey key;
    if (!note.pinned) key.rank |= unpinnedBit;
    if (created) {
        // Any stamp a note can carry lies well inside the span.
        const qint64 clamped = std::clamp(*created, -instantSpan, instantSpan - 1);
        key.rank |= quint64(instantSpan - 1 - clamped);
    } else {
        key.rank |= noInstantBit;
    }
    // UTF-8 keeps code-point order byte by byte; the missing bytes of a
    // short identifier are zeros, as a shorter text comes first.
    const bool ascii = isAscii(note.id);
    const QByteArray composed = ascii ? QByteArray() : note.id.normalized(QString::NormalizationForm_C).toUtf8();
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        const quint64 byte =
            ascii ? (i < note.id.size() ? note.id[i].unicode() : 0) : (i < composed.size() ? quint8(composed[i]) : 0);
        prefix = prefix << 8 | byte;
    }
    key.id = ~prefix;
    return key;
}

bool NoteOrderKey::hasInstant() const noexcept { return !(rank & noInstantBit); }

int compareListText(const QString& a, const QString& b) {
    // Composition leaves ASCII as it is.
    if (isAscii(a) && isAscii(b)) return QString::compare(a, b, Qt::CaseSensitive);
    const auto ua = a.normalized(QString::NormalizationForm_C).toUcs4();
    const auto ub = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end())   ? -1
           : std::lexicographical_compare(ub.begin(), ub.end(), ua.begin(), ua.end()) ? 1
                                                                                      : 0;
}

bool listsBefore(const std::vector<NoteOrderKey>& keys, std::uint32_t a, std::uint32_t b, const NoteOrderTexts& texts) {
    const NoteOrderKey& ka = keys[a];
    const NoteOrderKey& kb = keys[b];
    if (ka.rank != kb.rank) return ka.rank < kb.rank;
    if (!ka.hasInstant()) {
        const int created = compareListText(texts.created(a), texts.created(b));
        if (created != 0) return created > 0;
    }
    if (ka.id != kb.id) return ka.id < kb.id;
    const int id = compareListText(texts.id(a), texts.id(b));
    if (id != 0) return id > 0;
    return a < b;
}

std::vector<std::uint32_t> sortedOrder(const std::vector<NoteOrderKey>& keys, const NoteOrderTexts& texts) {
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    // The position decides the last tie: a plain sort is as stable as a stable one.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return listsBefore(keys, a, b, texts); });
    return order;
}

} // namespace vellora
