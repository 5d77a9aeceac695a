#pragma once

#include "NotesLib/Note.h"
#include "NotesLib/NoteInput.h"
#include "NotesLib/NoteLabel.h"
#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraSupport/SerialQueue.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vellora {

class LocalNotesStore;

// The notes operations of the window, run off the main thread: a
// LocalNotesStore of its own on the library folder, made, used and closed on
// one worker thread. Write-ahead logging lets its connection share the file
// with the other connections of the application (and of other processes).
//
// Operations run one at a time in the order they were asked for, so two
// saves of one note land in that order and their results come back in it.
// Each task resumes on the caller's thread with the store's result or
// rethrows the store's error (see LocalNotesStore). A busy library waits its
// busy time-out on the worker thread, never on the caller's.
//
// Make it, call it and destroy it on one thread (the main thread). The
// destructor lets queued operations finish, then closes the connection.
class LocalNotesWorker {
public:
    struct Listing {
        std::vector<LibraryNote> notes;
        std::vector<notes::NoteLabel> labels; // the label list of `notes`
        // Other connections' commits up to the listing (read before it).
        qint64 othersVersion = 0;
    };

    explicit LocalNotesWorker(QString directory);
    ~LocalNotesWorker();
    LocalNotesWorker(const LocalNotesWorker&) = delete;
    LocalNotesWorker& operator=(const LocalNotesWorker&) = delete;

    // The library's notes and labels, with `prepare` run on the notes on the
    // library's thread, in the order of the operations, before they come
    // back (it may change how they hold their texts); what it made of them
    // comes back beside them.
    template <typename Prepare>
    auto list(Prepare prepare) -> QCoro::Task<std::pair<Listing, std::invoke_result_t<Prepare&, std::vector<LibraryNote>&>>> {
        auto work = [connection = m_connection, prepare = std::move(prepare)]() mutable {
            Listing listing = listed(*connection);
            auto made = prepare(listing.notes);
            return std::pair{std::move(listing), std::move(made)};
        };
        return m_queue.run(std::move(work));
    }
    QCoro::Task<notes::Note> create(notes::NoteInput input, QString key);
    QCoro::Task<notes::Note> update(QString id, notes::NoteInput input, std::optional<bool> deleted);
    // An edit's save: the saved note, and the same note as the library lists
    // it, made on the worker's thread (a long body's UTF-8 is not made on
    // the caller's). A row that no longer holds `read` (the note the edit
    // started from) is a conflict, whatever its revision.
    struct Saved {
        notes::Note note;
        LibraryNote listed;
    };
    QCoro::Task<Saved> save(QString id, notes::NoteInput input, notes::Note read);
    QCoro::Task<> renameLabel(QString name, std::optional<QString> to);
    // The note as the library holds it now when another connection (another
    // program) committed since a listing's `othersVersion`; none when no
    // other commit came, or the note is gone.
    QCoro::Task<std::optional<notes::Note>> changedSince(QString id, qint64 othersVersion);
    QCoro::Task<qint64> exportTo(QString destination);

private:
    // Only ever touched on the queue's thread.
    struct Connection {
        QString directory;
        std::unique_ptr<LocalNotesStore> store;
        LocalNotesStore& get();
    };

    static Listing listed(Connection& connection);

    std::shared_ptr<Connection> m_connection;
    SerialQueue m_queue;
};

} // namespace vellora
