#include "VelloraProduct/Store/LocalNotesWorker.h"

#include "VelloraProduct/Store/LocalNotesStore.h"

namespace vellora {

LocalNotesStore& LocalNotesWorker::Connection::get() {
    // Made on first use, on the worker thread: the store runs on the thread
    // that made it.
    if (!store) store = std::make_unique<LocalNotesStore>(directory);
    return *store;
}

LocalNotesWorker::LocalNotesWorker(QString directory)
    : m_connection(std::make_shared<Connection>(Connection{std::move(directory), nullptr})),
      m_queue(QStringLiteral("com.dunmere.vellora.local-notes")) {}

LocalNotesWorker::~LocalNotesWorker() {
    // Behind every queued operation; the queue's destructor then drains and
    // joins, so the store is closed on its own thread.
    m_queue.post([connection = m_connection] { connection->store.reset(); });
}

LocalNotesWorker::Listing LocalNotesWorker::listed(Connection& connection) {
    LocalNotesStore& store = connection.get();
    Listing listing;
    // Before the list: a commit between the two then reads as a change.
    listing.othersVersion = store.othersVersion();
    listing.notes = store.list();
    // The label list is a function of the notes: computed from the list just
    // read instead of reading the library twice.
    listing.labels = LocalNotesStore::labels(listing.notes);
    return listing;
}

QCoro::Task<notes::Note> LocalNotesWorker::create(notes::NoteInput input, QString key) {
    auto work = [connection = m_connection, input = std::move(input), key = std::move(key)] {
        return connection->get().create(input, key);
    };
    co_return co_await m_queue.run(std::move(work));
}

QCoro::Task<notes::Note> LocalNotesWorker::update(QString id, notes::NoteInput input, std::optional<bool> deleted) {
    auto work = [connection = m_connection, id = std::move(id), input = std::move(input), deleted] {
        return connection->get().update(id, input, deleted);
    };
    co_return co_await m_queue.run(std::move(work));
}

QCoro::Task<LocalNotesWorker::Saved> LocalNotesWorker::save(QString id, notes::NoteInput input, notes::Note read) {
    auto work = [connection = m_connection, id = std::move(id), input = std::move(input), read = std::move(read)] {
        notes::Note saved = connection->get().update(id, input, std::nullopt, &read);
        LibraryNote listed(saved);
        return Saved{std::move(saved), std::move(listed)};
    };
    co_return co_await m_queue.run(std::move(work));
}

QCoro::Task<> LocalNotesWorker::renameLabel(QString name, std::optional<QString> to) {
    auto work = [connection = m_connection, name = std::move(name), to = std::move(to)] {
        connection->get().renameLabel(name, to);
    };
    co_await m_queue.run(std::move(work));
}

QCoro::Task<std::optional<notes::Note>> LocalNotesWorker::changedSince(QString id, qint64 othersVersion) {
    auto work = [connection = m_connection, id = std::move(id), othersVersion]() -> std::optional<notes::Note> {
        LocalNotesStore& store = connection->get();
        if (store.othersVersion() == othersVersion) return std::nullopt;
        return store.current(id);
    };
    co_return co_await m_queue.run(std::move(work));
}

QCoro::Task<qint64> LocalNotesWorker::exportTo(QString destination) {
    auto work = [connection = m_connection, destination = std::move(destination)] {
        return connection->get().exportTo(destination);
    };
    co_return co_await m_queue.run(std::move(work));
}

} // namespace vellora
