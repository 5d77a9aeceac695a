#pragma once

#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraProduct/Models/Notes/NoteOrder.h"
#include "VelloraProduct/Models/Notes/NoteSearchIndex.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vellora {

// What the notes model knows about its list beyond the notes themselves
// (which carry their parsed instants): each note's order key, its place by
// identifier, the list order, the
// rows of each section shown so far and the search's trigrams. Built once
// per loaded list (the list order, with the rows of "notes", and the
// trigrams on worker threads, each adopted by the first reading that finds
// it ready; an order asked for before is sorted then, by the same keys); a
// change of one note costs that note, plus moving it in the order and the
// sections kept when its place there changed. Positions are indices
// into the list it was built from, which it reads to find a note by its
// identifier: that list must outlive the index or its next reset, and
// change only through replace(). Used on one thread.
class NoteIndex {
public:
    using Rows = std::vector<std::uint32_t>;
    static constexpr std::uint32_t noRank = ~std::uint32_t(0);

    NoteIndex() = default;
    ~NoteIndex();
    NoteIndex(const NoteIndex&) = delete;
    NoteIndex& operator=(const NoteIndex&) = delete;

    // What the sort of the list order and the build of the trigrams start
    // from, kept apart from the list.
    struct OrderInputs {
        std::vector<NoteOrderKey> keys;
        std::vector<QString> ids;
        std::vector<std::pair<std::uint32_t, QString>> unparsed; // the creation stamps that do not parse
        std::vector<bool> deleted;
    };
    // What reset() makes of a list before it takes it: each note's order
    // key and place by identifier, and the inputs of the two workers. Made
    // on any thread (a large list's off the main thread) while nothing
    // changes the list.
    struct Prepared {
        std::vector<NoteOrderKey> keys;
        std::vector<std::uint32_t> positions;
        OrderInputs order;
        std::vector<NoteSearchText> texts;
        const LibraryNote* list = nullptr; // the notes it was made of, which a moved list keeps
    };
    static Prepared prepare(const std::vector<LibraryNote>& notes);

    void reset(const std::vector<LibraryNote>& notes);
    // As reset(notes), taking what prepare() made of `notes`.
    void reset(const std::vector<LibraryNote>& notes, Prepared prepared);
    // `after` replaced the note at `at` (whose former value is `before`) in
    // the list of the last reset.
    void replace(std::size_t at, const LibraryNote& before, const LibraryNote& after);
    // The list of the last reset gained a note at its end: it costs that
    // note, as a replacement does, not a new index.
    void append();
    // The list of the last reset was read again into `notes` (which the
    // index reads from now on), with the same identifiers at the same
    // positions; `former` is the list it replaces, `changed` the positions
    // where the two differ. It costs the changed notes, plus sorting the list
    // again when one of them moved in the order.
    void refill(const std::vector<LibraryNote>& notes, const std::vector<LibraryNote>& former,
                const std::vector<std::size_t>& changed);

    // The list of the last reset, unchanged, is now read at `notes` (a copy
    // of it that replaced it).
    void relocate(const std::vector<LibraryNote>& notes) noexcept { m_notes = &notes; }

    std::optional<std::size_t> find(const QString& id) const;

    // The notes of `section` ("notes", "trash", "label:<name>") in list
    // order: pinned first, then newest first (a time stamp that does not
    // parse after those that do, in text order), ties by identifier
    // descending. Kept until the list or a note's place in it changes.
    std::shared_ptr<const Rows> section(const std::vector<LibraryNote>& notes, const QString& section) const;
    // The place of each note in that order, by position; noRank for notes
    // outside the section.
    std::shared_ptr<const Rows> ranks(const std::vector<LibraryNote>& notes, const QString& section) const;

    // The place of each note in the whole list order, by position; the same
    // object until the order changes (a new list, a note that moved).
    std::shared_ptr<const Rows> orderRanks(const std::vector<LibraryNote>& notes) const;

    // The trigrams of the notes once their build finished; none before.
    const NoteSearchIndex* searchIndex() const;

    // Whether a change from `before` to `after` can move the note between
    // sections or within the list order.
    static bool movesInList(const LibraryNote& before, const LibraryNote& after);

private:
    // Shared with the worker that builds the trigrams of one list.
    struct SearchBuild {
        std::atomic<bool> stop = false;
        std::mutex mutex;
        std::optional<NoteSearchIndex> built;
    };
    // Shared with the worker that sorts one list: the order, each note's
    // place in it, and the rows of the section a window opens on.
    struct Order {
        Rows rows;
        Rows ranks;
        Rows notes;
    };
    struct OrderBuild {
        std::atomic<bool> stop = false;
        std::mutex mutex;
        std::optional<Order> built;
    };
    static std::vector<NoteSearchText> searchTexts(const std::vector<LibraryNote>& notes);
    static OrderInputs orderInputs(const std::vector<LibraryNote>& notes, const std::vector<NoteOrderKey>& keys);
    void startSearchBuild(std::vector<NoteSearchText> texts);
    void stopSearchBuild();
    void startOrderBuild(OrderInputs inputs);
    void stopOrderBuild() const;
    // The whole list in order: the worker's, or sorted now.
    std::shared_ptr<const Rows> order(const std::vector<LibraryNote>& notes) const;
    // Takes the worker's order once it is sorted, before a change lets go of
    // the worker (which sorted the list as it was); none while it sorts.
    void adoptBuiltOrder() const;
    // The note at `at` takes its place in the order (once there is one) and
    // in each section kept, leaving any it held; the ranks are made again
    // when asked.
    void placeInOrder(std::uint32_t at);
    // Lists the text of the note at `at` for the search, or keeps it for the
    // trigrams being built.
    void indexText(std::uint32_t at, NoteSearchText text) const;
    // The trigrams built take the note at `at` as `after`, where it read `before`.
    void updateSearchText(std::uint32_t at, const LibraryNote& before, const LibraryNote& after);
    void growPositions(std::size_t capacity);
    NoteOrderTexts texts(const std::vector<LibraryNote>& notes) const;
    static std::size_t home(const QString& id, std::size_t tableSize);
    std::size_t home(const QString& id) const;
    void place(const QString& id, std::uint32_t at);
    static void placeIn(std::vector<std::uint32_t>& positions, const std::vector<LibraryNote>& notes, const QString& id,
                        std::uint32_t at);
    void unplace(const QString& id, std::uint32_t at);

    std::vector<NoteOrderKey> m_keys;
    mutable std::shared_ptr<OrderBuild> m_orderBuild;
    mutable std::shared_ptr<const Rows> m_order;
    mutable std::shared_ptr<const Rows> m_orderRanks;
    // Each note's place by its identifier, kept small for large lists: an
    // open-addressing table of positions plus one (zero: free), probed
    // linearly from the identifier's hash, at most half full.
    const std::vector<LibraryNote>* m_notes = nullptr;
    std::vector<std::uint32_t> m_positions;
    mutable std::map<QString, std::shared_ptr<const Rows>> m_sections;
    mutable std::map<QString, std::shared_ptr<const Rows>> m_ranks;
    std::shared_ptr<SearchBuild> m_searchBuild;
    mutable std::optional<NoteSearchIndex> m_search;
    // Notes replaced while the trigrams were being built, as they now read.
    mutable std::vector<std::pair<std::uint32_t, NoteSearchText>> m_unindexed;
};

} // namespace vellora
