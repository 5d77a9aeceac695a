#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora::test {

// A folder in which nothing can be made while this lives: its mode gives no
// write, and for root, whom modes do not stop, it is also marked immutable.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& path) : m_path(QFile::encodeName(path)) {
        struct stat info {};
        if (::stat(m_path.constData(), &info) != 0) return;
        m_mode = info.st_mode & 07777;
        if (::chmod(m_path.constData(), 0555) != 0) return;
        m_changed = true;
        m_holds = ::geteuid() != 0 || setImmutable(true);
    }
    ~UnwritableFolder() {
        if (m_immutable) setImmutable(false);
        if (m_changed) ::chmod(m_path.constData(), m_mode);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool holds() const noexcept { return m_holds; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        if (done) m_immutable = on;
        return done;
    }

    QByteArray m_path;
    mode_t m_mode = 0700;
    bool m_changed = false;
    bool m_immutable = false;
    bool m_holds = false;
};

} // namespace vellora::test
