#pragma once

#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSupport/DetachedWork.h"
#include "VelloraSupport/SerialQueue.h"

#include <QString>
#include <utility>

namespace vellora {

// Runs `work` on a worker with a connection of its own to the library in
// `directory`, made, used and closed there: a commit waits for the disk, and
// for any other program holding the library, which the main thread must
// not. The task gives what `work` returns, or its error. As with any task,
// keep it in a named local before awaiting it.
template <typename Work>
auto onOwnConnection(QString directory, Work work) {
    return detachedWork(userInitiated, [directory = std::move(directory), work = std::move(work)] {
        LocalNotesStore library(directory);
        return work(library);
    });
}

// The same on `queue`: the writes of one object, run there one at a time,
// land in the order they were asked for, whichever waits on the library.
template <typename Work>
auto onOwnConnection(SerialQueue& queue, QString directory, Work work) {
    return queue.run([directory = std::move(directory), work = std::move(work)] {
        LocalNotesStore library(directory);
        return work(library);
    });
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
