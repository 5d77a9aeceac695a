#pragma once

#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSupport/SerialQueue.h"

#include <QString>
#include <utility>

namespace vellora {

// The library connection of the calling worker thread: opened on its first
// use there (with the opening's checks and schema steps) and kept until the
// thread ends, so a later read on it does not wait for another program's
// writer, as a fresh opening would. A thread keeps one connection, to the
// library folder it was last asked for. Never call it on the main thread.
LocalNotesStore& workerLibrary(const QString& directory);

// The worker of the library reads (and the writes of objects without a queue
// of their own): one thread with one connection, ended when the application
// object is destroyed.
SerialQueue& libraryReads();

// Runs `work` on `queue` with the queue's connection to the library in
// `directory`: a commit waits for the disk, and for any other program
// holding the library, which the main thread must not. The writes of one
// object, run there one at a time, land in the order they were asked for,
// whichever waits on the library. The task gives what `work` returns, or its
// error. As with any task, keep it in a named local before awaiting it.
template <typename Work>
auto onOwnConnection(SerialQueue& queue, QString directory, Work work) {
    return queue.run([directory = std::move(directory), work = std::move(work)] { return work(workerLibrary(directory)); });
}

// The same on the library reads' worker.
template <typename Work>
auto onOwnConnection(QString directory, Work work) {
    return onOwnConnection(libraryReads(), std::move(directory), std::move(work));
}

// One change of a stored voice session, in a transaction on a connection of
// its own.
inline auto voiceSessionChanging(const VoiceSession& session, VoiceSessionChange change, QString key) {
    return [sessionID = session.id, revision = session.revision, change = std::move(change),
            key = std::move(key)](LocalNotesStore& library) {
        return library.transaction([&](LocalNotesStore::Transaction& tx) {
            return library.applyVoiceEvent(tx, sessionID, key, revision, change, std::nullopt);
        });
    };
}

inline QCoro::Task<VoiceSession> changedOnOwnConnection(QString directory, const VoiceSession& session, VoiceSessionChange change,
                                                        QString key) {
    return onOwnConnection(std::move(directory), voiceSessionChanging(session, std::move(change), std::move(key)));
}

// The same on `queue`, after the writes asked for there before it.
inline QCoro::Task<VoiceSession> changedOnOwnConnection(SerialQueue& queue, QString directory, const VoiceSession& session,
                                                        VoiceSessionChange change, QString key) {
    return onOwnConnection(queue, std::move(directory), voiceSessionChanging(session, std::move(change), std::move(key)));
}

} // namespace vellora
