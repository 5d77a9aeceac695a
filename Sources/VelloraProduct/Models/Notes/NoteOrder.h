#pragma once

#include "VelloraProduct/Store/LibraryNote.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vellora {

// A note's place in the list order as two numbers, so that sorting a large
// list compares numbers: pinned first, then the newest creation instant
// first (a stamp that does not parse after those that do), then the
// identifier descending. Texts are compared only where the numbers tie: two
// unparsed stamps, or identifiers that share their first eight bytes.
struct NoteOrderKey {
    quint64 rank = 0; // not pinned, no instant, then the instant, the newest smallest
    quint64 id = 0;   // the first eight bytes of the composed UTF-8 identifier, the greatest smallest

    static NoteOrderKey of(const LibraryNote& note, std::optional<qint64> created);
    bool hasInstant() const noexcept;
    friend bool operator==(const NoteOrderKey&, const NoteOrderKey&) = default;
};

// Text order of the list: code-point order of the canonically composed text.
int compareListText(const QString& a, const QString& b);

// The texts a tie is decided by, by position; read on the thread that sorts.
struct NoteOrderTexts {
    std::function<QString(std::uint32_t)> created; // asked only of notes whose stamp does not parse
    std::function<QString(std::uint32_t)> id;
};

// True when the note at `a` lists before the one at `b`; the earlier
// position first when nothing else tells them apart.
bool listsBefore(const std::vector<NoteOrderKey>& keys, std::uint32_t a, std::uint32_t b, const NoteOrderTexts& texts);

// Every position of `keys`, in list order. Any thread.
std::vector<std::uint32_t> sortedOrder(const std::vector<NoteOrderKey>& keys, const NoteOrderTexts& texts);

} // namespace vellora
