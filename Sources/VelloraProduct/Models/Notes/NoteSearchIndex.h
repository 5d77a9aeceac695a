#pragma once

#include "VelloraProduct/Store/LibraryNote.h"

#include <QByteArray>
#include <QHash>
#include <QUtf8StringView>
#include <QString>
#include <QStringView>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

// The texts of one note that the search compares.
struct NoteSearchText {
    QString title;
    QByteArray storage;   // holds the body's bytes
    QUtf8StringView body; // inside `storage`

    static NoteSearchText of(const LibraryNote& note) { return {note.title, note.bodyStorage(), note.bodyUtf8()}; }
};

// Which notes may contain a text: the case-folded trigrams of every note's
// title and body, each with the ascending positions of the notes that hold
// it. The lists over-approximate: a note edited since the build stays listed
// under trigrams it lost, so each candidate is confirmed by the exact
// comparison. Folding is Unicode simple case folding code point by code
// point, the folding of Qt's case-insensitive comparison: a text containing
// the query case-insensitively contains every folded trigram of the query.
// Diacritics are kept. A trigram that more than half of the notes hold at
// the build is taken as held by every note, without a list. A plain value:
// built on any thread, used on one.
class NoteSearchIndex {
public:
    using Slots = std::vector<std::uint32_t>;

    // Notes are named by their position in `texts`. Returns early, with an
    // index that is not to be used, once `stop` turns true.
    static NoteSearchIndex build(const std::vector<NoteSearchText>& texts, const std::atomic<bool>& stop);

    // The note at `slot` now reads `after` where it read `before`: lists it
    // under the trigrams that the changed part of the text brought.
    void update(std::uint32_t slot, QStringView before, QStringView after);
    // The same for texts kept as valid UTF-8, decoding only the changed
    // stretch.
    void update(std::uint32_t slot, QUtf8StringView before, QUtf8StringView after);
    // Lists the note under every trigram of `text`.
    void add(std::uint32_t slot, QStringView text);

    struct Candidates {
        bool narrowed = false;        // false: the query narrows nothing (too short, or only common trigrams)
        const Slots* notes = nullptr; // when narrowed: none when no note can match
    };
    // The shortest list among the query's trigrams.
    Candidates candidates(QStringView query) const;

    // Simple case folding of `text`, code point by code point.
    static void fold(QStringView text, std::u16string& out);
    // The same folding of a text given as valid UTF-8.
    static void fold(QUtf8StringView text, std::u16string& out);

private:
    // None for a trigram kept as held by every note.
    Slots* list(std::uint64_t trigram);
    static constexpr std::uint32_t everyNote = ~std::uint32_t(0);

    QHash<std::uint64_t, std::uint32_t> m_lookup; // trigram → its list in m_lists
    std::vector<Slots> m_lists;
};

} // namespace vellora
