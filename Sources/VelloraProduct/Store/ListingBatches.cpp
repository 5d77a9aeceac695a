#include "VelloraProduct/Store/ListingBatches.h"

#include <QThread>
#include <algorithm>
#include <iterator>
#include <utility>

namespace vellora::store {

namespace {

// Large enough that handing a batch over costs nothing beside its decoding,
// small enough that the workers start early and the last batch is short.
constexpr std::size_t rowsPerBatch = 256;
// A library of long notes hands its batches over sooner.
constexpr qsizetype bytesPerBatch = qsizetype(1) << 20;
// Batches handed over and not yet taken, per worker, before the caller
// decodes one itself: the copies waiting for a worker stay few.
constexpr std::size_t backlogPerWorker = 2;
// With the caller stepping through the rows, a listing takes at most four
// threads of a machine that the application shares with others.
constexpr int mostWorkers = 3;

} // namespace

ListingBatches::ListingBatches(Decode decode)
    : m_decode(decode), m_workers(std::clamp(QThread::idealThreadCount() - 1, 0, mostWorkers)) {
    m_pool.setMaxThreadCount(std::max(m_workers, 1));
}

ListingBatches::~ListingBatches() {
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_pending.clear();
    }
    m_ready.notify_all();
    m_pool.waitForDone();
}

bool ListingBatches::add(QByteArrayView payload) {
    if (m_firstFailed.load(std::memory_order_relaxed) != noFailure) return false;
    if (!m_filling) {
        m_filling = &m_batches.emplace_back();
        m_filling->index = m_batches.size() - 1;
        m_filling->bytes.reserve(m_lastBatchBytes);
        m_filling->ends.reserve(rowsPerBatch);
    }
    m_filling->bytes.append(payload.data(), payload.size());
    m_filling->ends.push_back(m_filling->bytes.size());
    if (m_filling->ends.size() == rowsPerBatch || m_filling->bytes.size() >= bytesPerBatch) hand();
    return true;
}

void ListingBatches::endWith(std::exception_ptr error) { m_end = std::move(error); }

void ListingBatches::hand() {
    m_lastBatchBytes = m_filling->bytes.size();
    std::size_t waiting = 0;
    {
        const std::lock_guard lock(m_mutex);
        m_pending.push_back(std::exchange(m_filling, nullptr));
        waiting = m_pending.size();
    }
    // The workers start with the first full batch: a listing that fits in
    // one starts none.
    if (m_batches.size() == 1)
        for (int i = 0; i < m_workers; ++i) m_pool.start([this] { work(); });
    else
        m_ready.notify_one();
    if (waiting > backlogPerWorker * std::size_t(m_workers))
        if (Batch* batch = take()) decode(*batch, m_reader);
}

ListingBatches::Batch* ListingBatches::take() {
    const std::lock_guard lock(m_mutex);
    if (m_pending.empty()) return nullptr;
    Batch* batch = m_pending.front();
    m_pending.pop_front();
    return batch;
}

void ListingBatches::decode(Batch& batch, LibraryNote::Reader& reader) {
    // The rows after one that failed are never returned.
    if (batch.index < m_firstFailed.load(std::memory_order_relaxed)) {
        try {
            batch.notes.reserve(batch.ends.size());
            qsizetype at = 0;
            for (const qsizetype end : batch.ends) {
                batch.notes.push_back(m_decode(reader, QByteArray::fromRawData(batch.bytes.constData() + at, end - at)));
                at = end;
            }
        } catch (...) {
            batch.error = std::current_exception();
            std::size_t first = m_firstFailed.load();
            while (batch.index < first && !m_firstFailed.compare_exchange_weak(first, batch.index)) {}
        }
    }
    // The notes hold copies of what they keep.
    batch.bytes = QByteArray();
    batch.ends = {};
}

void ListingBatches::work() {
    LibraryNote::Reader reader;
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [&] { return m_closed || !m_pending.empty(); });
            if (m_pending.empty()) return;
            batch = m_pending.front();
            m_pending.pop_front();
            ++m_decoding;
        }
        decode(*batch, reader);
        {
            const std::lock_guard lock(m_mutex);
            --m_decoding;
        }
        m_done.notify_one();
    }
}

std::vector<LibraryNote> ListingBatches::finish() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_filling) m_pending.push_back(std::exchange(m_filling, nullptr));
        m_closed = true;
    }
    m_ready.notify_all();
    // The caller decodes what no worker has taken yet, then waits for the rest.
    while (Batch* batch = take()) decode(*batch, m_reader);
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_decoding == 0; });
    }

    std::size_t count = 0;
    for (const Batch& batch : m_batches) {
        if (batch.error) std::rethrow_exception(batch.error);
        count += batch.notes.size();
    }
    if (m_end) std::rethrow_exception(m_end);
    std::vector<LibraryNote> out;
    // Room for the notes made after this listing: the library appends each
    // one, and a full list would move all its notes to grow, on the main
    // thread. Until notes fill it the room is address space only.
    out.reserve(count + count / 8 + 64);
    for (Batch& batch : m_batches) {
        std::move(batch.notes.begin(), batch.notes.end(), std::back_inserter(out));
        batch.notes = {};
    }
    return out;
}

} // namespace vellora::store
