#pragma once

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

namespace vellora::test {

// Watches one folder for the sign of a durable rename: the folder itself
// opened (to be fsynced) after an entry was moved into it. inotify queues the
// events at the system call, so they can be read once the write returns.
class FolderSyncWatch {
public:
    explicit FolderSyncWatch(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0) ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_OPEN);
    }
    ~FolderSyncWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FolderSyncWatch(const FolderSyncWatch&) = delete;
    FolderSyncWatch& operator=(const FolderSyncWatch&) = delete;

    bool isWatching() const { return m_fd >= 0; }

    // True when, since the last call, the folder was opened after a rename into it.
    bool openedAfterRename() {
        alignas(inotify_event) char buffer[8192];
        bool moved = false, openedAfter = false;
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0) break;
            for (ssize_t offset = 0; offset < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event->mask & IN_MOVED_TO) moved = true;
                // An open of the watched folder itself carries no name.
                if ((event->mask & IN_OPEN) && (event->mask & IN_ISDIR) && event->len == 0 && moved) openedAfter = true;
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return openedAfter;
    }

private:
    int m_fd;
};

} // namespace vellora::test
