#include "VelloraDiagnostics/DiagnosticFileLog.h"

#include "VelloraDiagnostics/DiagnosticFileError.h"
#include "VelloraDiagnostics/PrivateDiagnosticsFolder.h"
#include "VelloraDiagnostics/UnifiedLog.h"
#include "VelloraSupport/SerialQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

struct DiagnosticFileLog::State {
    std::optional<QString> directory;
    int handle = -1;
    qint64 written = 0;
    std::deque<QByteArray> early;
    // Lines of the batch at hand, written together by writeUnwritten.
    QByteArray unwritten;
    // The time stamp of the current millisecond, made once for its lines.
    qint64 stampMilliseconds = -1;
    QByteArray stamp;

    const QByteArray& currentStamp() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now != stampMilliseconds) {
            stampMilliseconds = now;
            stamp = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
        }
        return stamp;
    }
    bool echo = false;
    int echoDescriptor = 2;

    ~State() { close(); }

    QString path(int index) const { return *directory + QLatin1Char('/') + fileName(index); }

    void close() {
        if (handle >= 0) (void)::close(handle);
        handle = -1;
    }

    // Opens "diagnostics.log" for appending and sets `written` to its size.
    void open() {
        close();
        const QByteArray native = QFile::encodeName(path(0));
        const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throw DiagnosticFileError(DiagnosticFileError::Code::fileWriteUnknown, errno);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || ::fchmod(fd, 0600) != 0) {
            (void)::close(fd);
            throw DiagnosticFileError(DiagnosticFileError::Code::fileWriteNoPermission);
        }
        handle = fd;
        written = info.st_size;
    }

    void openQuietly() {
        try {
            open();
        } catch (const std::exception&) {
            close();
        }
    }

    void rotate() {
        close();
        (void)::unlink(QFile::encodeName(path(retainedFiles - 1)).constData());
        for (int index = retainedFiles - 2; index >= 0; --index) {
            const QByteArray from = QFile::encodeName(path(index));
            const QByteArray to = QFile::encodeName(path(index + 1));
            struct stat info {};
            if (::lstat(from.constData(), &info) != 0) continue;
            if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0 && errno == EINVAL) {
                // File systems without RENAME_NOREPLACE: check, then rename.
                if (::lstat(to.constData(), &info) != 0) (void)::rename(from.constData(), to.constData());
            }
        }
        openQuietly();
    }

    // Adds the line to the file's unwritten lines; every caller ends its
    // batch with writeUnwritten.
    void writeLine(const QByteArray& line) {
        if (!directory) return;
        const qint64 size = line.size();
        if (written + size > maximumFileBytes) {
            writeUnwritten();
            rotate();
        }
        // A write that failed earlier closed the file; try again for this line.
        if (handle < 0) openQuietly();
        if (handle < 0) return;
        unwritten += line;
        written += size;
        if (unwritten.size() >= unwrittenLimit) writeUnwritten();
    }

    // One write for the lines gathered; a failed write closes the file, and
    // the next line opens it again.
    void writeUnwritten() {
        if (unwritten.isEmpty()) return;
        if (handle >= 0 && !writeAll(handle, unwritten)) close();
        unwritten.resize(0);
    }

    static constexpr qsizetype unwrittenLimit = 65'536;

    static bool writeAll(int fd, const QByteArray& bytes) {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t done = ::write(fd, data, size_t(left));
            if (done < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data += done;
            left -= done;
        }
        return true;
    }

    void process(DiagnosticLevel level, DiagnosticCategory category, const QString& text) {
        QByteArray line = currentStamp();
        line += ' ';
        line += rawValue(level);
        line += " [";
        line += rawValue(category);
        line += "] ";
        line += text.toUtf8();
        line += '\n';
        if (echo) (void)writeAll(echoDescriptor, line);
        if (level == DiagnosticLevel::debug) return;
        if (!directory) {
            early.push_back(std::move(line));
            while (early.size() > size_t(earlyLineLimit)) early.pop_front();
            return;
        }
        writeLine(line);
    }
};

// Lines appended and not yet taken by the queue. A line that finds no drain
// queued queues one, while the lock is held; a drain runs until it finds the
// intake empty. Every line is thus handled before any work queued after its
// append returned (flush, start), and lines that arrive while a drain runs
// cost their callers no hand-off at all.
struct DiagnosticFileLog::Intake {
    struct Line {
        DiagnosticLevel level;
        DiagnosticCategory category;
        QString text;
        std::shared_ptr<UnifiedLogSink> forward;
    };
    std::mutex mutex;
    std::vector<Line> lines;
    bool drainQueued = false;
    std::size_t lastBatch = 0; // queue only: the room the next intake starts with
};

DiagnosticFileLog& DiagnosticFileLog::shared() {
    // Never destroyed: lines may be logged until the very end of the process.
    static DiagnosticFileLog* const instance = new DiagnosticFileLog(echoRequestedByEnvironment());
    return *instance;
}

DiagnosticFileLog::DiagnosticFileLog(bool echo, int echoDescriptor)
    : m_state(std::make_unique<State>()), m_intake(std::make_unique<Intake>()),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.dunmere.vellora.diagnostics-file"))) {
    m_state->echo = echo;
    m_state->echoDescriptor = echoDescriptor;
    m_queue->post([] { QThread::currentThread()->setPriority(QThread::LowPriority); });
}

DiagnosticFileLog::~DiagnosticFileLog() { m_queue.reset(); }

bool DiagnosticFileLog::echoRequestedByEnvironment() {
    return qEnvironmentVariableIsSet("VELLORA_DIAGNOSTICS_STDERR") && qgetenv("VELLORA_DIAGNOSTICS_STDERR") == "1";
}

QString DiagnosticFileLog::fileName(int index) {
    if (index == 0) return QStringLiteral("diagnostics.log");
    return QStringLiteral("diagnostics.") + QString::number(index) + QStringLiteral(".log");
}

void DiagnosticFileLog::start(const QString& directory) {
    std::exception_ptr failure;
    m_queue->runBlocking([&] {
        try {
            preparePrivateDiagnosticsFolder(directory);
            m_state->directory = QDir::cleanPath(directory);
            m_state->open();
            while (!m_state->early.empty()) {
                m_state->writeLine(m_state->early.front());
                m_state->early.pop_front();
            }
            m_state->writeUnwritten();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

void DiagnosticFileLog::append(DiagnosticLevel level, DiagnosticCategory category, QString text,
                               std::shared_ptr<UnifiedLogSink> forward) {
    std::lock_guard lock(m_intake->mutex);
    m_intake->lines.push_back({level, category, std::move(text), std::move(forward)});
    if (m_intake->drainQueued) return;
    m_intake->drainQueued = true;
    m_queue->post([this] { drain(); });
}

void DiagnosticFileLog::drain() {
    for (;;) {
        std::vector<Intake::Line> fresh;
        fresh.reserve(m_intake->lastBatch);
        std::vector<Intake::Line> batch;
        {
            std::lock_guard lock(m_intake->mutex);
            if (m_intake->lines.empty()) {
                m_intake->drainQueued = false;
                return;
            }
            batch = std::exchange(m_intake->lines, std::move(fresh));
        }
        m_intake->lastBatch = batch.size();
        for (const Intake::Line& line : batch) {
            if (line.forward) line.forward->write(line.category, line.level, line.text);
            m_state->process(line.level, line.category, line.text);
        }
        m_state->writeUnwritten();
    }
}

void DiagnosticFileLog::flush() {
    m_queue->runBlocking([this] {
        if (m_state->handle >= 0) (void)::fsync(m_state->handle);
    });
}

QStringList DiagnosticFileLog::files() {
    QStringList result;
    m_queue->runBlocking([&] {
        if (!m_state->directory) return;
        for (int index = retainedFiles - 1; index >= 0; --index) {
            const QString path = m_state->path(index);
            struct stat info {};
            // Only regular files: a planted link must not pull other files into an archive.
            if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)) result.append(path);
        }
    });
    return result;
}

std::optional<QString> DiagnosticFileLog::logsDirectory() {
    std::optional<QString> result;
    m_queue->runBlocking([&] { result = m_state->directory; });
    return result;
}

void DiagnosticFileLog::setStandardErrorEcho(bool enabled) {
    m_queue->runBlocking([&] { m_state->echo = enabled; });
}

} // namespace vellora
