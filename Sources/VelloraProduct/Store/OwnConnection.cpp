#include "VelloraProduct/Store/OwnConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <memory>
#include <mutex>

namespace vellora {

namespace {

// Destroyed when its thread ends, which closes the connection there.
thread_local std::unique_ptr<LocalNotesStore> t_library;

std::mutex readsMutex;
SerialQueue* reads = nullptr;

void endLibraryReads() {
    SerialQueue* ending = nullptr;
    {
        const std::lock_guard guard(readsMutex);
        ending = std::exchange(reads, nullptr);
    }
    // Lets the queued work finish, then joins: the connection closes on its
    // own thread.
    delete ending;
}

} // namespace

LocalNotesStore& workerLibrary(const QString& directory) {
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread(),
               "workerLibrary", "the library connection of a worker asked for on the main thread");
    const QString folder = QDir::cleanPath(directory);
    if (!t_library || t_library->directory() != folder) {
        t_library.reset(); // the last folder's connection closes first
        t_library = std::make_unique<LocalNotesStore>(folder);
    }
    return *t_library;
}

SerialQueue& libraryReads() {
    const std::lock_guard guard(readsMutex);
    if (!reads) {
        reads = new SerialQueue(QStringLiteral("com.dunmere.vellora.library-reads"));
        qAddPostRoutine(endLibraryReads);
    }
    return *reads;
}

} // namespace vellora
