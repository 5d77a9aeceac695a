// Export of the local library to one JSON file, written beside its
// destination and renamed into place so that the destination never holds a
// partial export.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vellora {

namespace {

[[noreturn]] void fileError(const char* what, int error) {
    throw FileError(QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)),
                    error);
}

// Owns the temporary file's descriptor: it is closed exactly once, whatever
// path leaves the export (a second close could hit a descriptor that another
// thread has just been given).
class ExportFile {
public:
    explicit ExportFile(int fd) : m_fd(fd) {}
    ~ExportFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    void writeAll(const QByteArray& bytes) {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, data, std::size_t(left));
            if (written < 0) {
                if (errno == EINTR) continue;
                fileError("Cannot write the export", errno);
            }
            data += written;
            left -= written;
        }
    }
    void sync() {
        if (::fsync(m_fd) != 0) fileError("Cannot synchronize the export", errno);
    }
    void close() {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) fileError("Cannot close the export", errno);
    }

private:
    int m_fd;
};

} // namespace

qint64 LocalNotesStore::exportTo(const QString& destination) {
    const std::vector<notes::Note> notes = all(open());

    const QString folder = QFileInfo(destination).absolutePath();
    const QString temporary = folder + QStringLiteral("/.vellora-local-export-")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
    const QByteArray nativeTemporary = QFile::encodeName(temporary);

    // Exclusive and no-follow: never write through a planted link or into a
    // file that someone else holds.
    const int fd = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) store::throwStorageFailure();

    bool renamed = false;
    try {
        ExportFile file(fd);
        QJsonArray array;
        for (const notes::Note& note : notes) array.append(store::noteObject(note));
        QJsonObject object;
        object.insert(QStringLiteral("format"), QStringLiteral("vellora-local-v1"));
        object.insert(QStringLiteral("notes"), array);
        file.writeAll(json::canonical(object));
        file.sync();
        file.close();
        if (std::rename(nativeTemporary.constData(), QFile::encodeName(destination).constData()) != 0) {
            store::throwStorageFailure();
        }
        renamed = true;
    } catch (...) {
        ::unlink(nativeTemporary.constData());
        throw;
    }
    if (!renamed) ::unlink(nativeTemporary.constData());
    return qint64(notes.size());
}

} // namespace vellora
