#pragma once

// Private to the store's sources.

#include "VelloraProduct/Store/LibraryNote.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <vector>

namespace vellora::store {

// The notes of a listing, decoded in batches of rows on a few threads of
// its own while the caller goes on stepping through the rows, and given back
// in row order. A listing fails as one that decodes its rows one after
// another: with the error of its earliest row that fails. A listing shorter
// than one batch is decoded by the caller alone. Used by one caller thread.
class ListingBatches {
public:
    // The note of one row's payload; throws for a row that is none.
    using Decode = LibraryNote (*)(LibraryNote::Reader& reader, const QByteArray& payload);

    explicit ListingBatches(Decode decode);
    ~ListingBatches();
    ListingBatches(const ListingBatches&) = delete;
    ListingBatches& operator=(const ListingBatches&) = delete;

    // Takes a copy of the next row's payload. False once a row before it has
    // failed: the rows after that one no longer matter.
    bool add(QByteArrayView payload);
    // The next row could not be read: the listing fails with `error` unless
    // a row before it fails.
    void endWith(std::exception_ptr error);
    // Every note, in row order; rethrows the earliest failure.
    std::vector<LibraryNote> finish();

private:
    static constexpr std::size_t noFailure = std::numeric_limits<std::size_t>::max();

    struct Batch {
        std::size_t index = 0;
        QByteArray bytes;            // the payloads, one after another
        std::vector<qsizetype> ends; // where each payload ends in `bytes`
        std::vector<LibraryNote> notes;
        std::exception_ptr error; // the first row that failed
    };

    void hand();
    Batch* take();
    void decode(Batch& batch, LibraryNote::Reader& reader);
    void work();

    Decode m_decode;
    LibraryNote::Reader m_reader; // the caller's
    // Batches keep their places as more are added.
    std::deque<Batch> m_batches;
    Batch* m_filling = nullptr;
    qsizetype m_lastBatchBytes = 0;
    std::exception_ptr m_end;
    int m_workers = 0;

    std::mutex m_mutex;
    std::condition_variable m_ready; // a batch handed, or the listing closed
    std::condition_variable m_done;  // a worker's batch decoded
    std::deque<Batch*> m_pending;    // handed, not yet taken
    int m_decoding = 0;              // taken by a worker, not yet decoded
    bool m_closed = false;
    std::atomic<std::size_t> m_firstFailed{noFailure};

    // Last: its threads stop before the batches they read go.
    QThreadPool m_pool;
};

} // namespace vellora::store
