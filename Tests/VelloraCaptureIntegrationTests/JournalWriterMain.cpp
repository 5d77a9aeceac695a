// Records the pattern of JournalPattern.h into a capture journal, for tests
// that kill a writer at random moments or starve it of disk space.
//
//   capture_journal_writer <folder> <session-uuid> record <chunk-bytes>
//       appends until the 30-minute limit, writing "<total>\n" to stdout
//       after every accepted chunk, then finishes and waits to be killed.
//   capture_journal_writer <folder> <session-uuid> limit <max-file-bytes> <chunk-bytes>
//       appends under a file-size limit until a write fails, then finishes;
//       prints "append:<sentence>" and "finish:<sentence>".
//   capture_journal_writer <folder> <session-uuid> hold
//       opens the journal, prints "ready" and waits to be killed.
#include "JournalPattern.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraSupport/Error.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void say(const QByteArray& line) {
    const QByteArray text = line + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.constData(), static_cast<size_t>(text.size()));
}

[[noreturn]] void waitForKill() {
    for (;;) ::pause();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 64;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QUuid session = QUuid::fromString(QLatin1String(argv[2]));
    const QByteArray mode = argv[3];
    try {
        if (mode == "limit") {
            if (argc < 6) return 64;
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = std::strtoull(argv[4], nullptr, 10);
            const struct rlimit cap { limit, limit };
            if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) return 70;
            vellora::CaptureAudioJournal journal(folder, session, QStringLiteral("en"));
            const qint64 chunkBytes = std::strtoll(argv[5], nullptr, 10);
            QByteArray chunk(chunkBytes, '\0');
            qint64 total = 0;
            try {
                for (;;) {
                    vellora::test::fillPattern(chunk, total);
                    journal.append(chunk);
                    total += chunkBytes;
                }
            } catch (const vellora::Error& error) {
                say("append:" + error.description().toUtf8());
            }
            try {
                journal.finish();
                say("finish:ok");
            } catch (const vellora::Error& error) {
                say("finish:" + error.description().toUtf8());
            }
            journal.abandon();
            return 0;
        }
        vellora::CaptureAudioJournal journal(folder, session, QStringLiteral("en"));
        say("ready");
        if (mode == "hold") waitForKill();
        if (mode != "record" || argc < 5) return 64;
        const qint64 chunkBytes = std::strtoll(argv[4], nullptr, 10);
        QByteArray chunk(chunkBytes, '\0');
        qint64 total = 0;
        while (total + chunkBytes <= vellora::CaptureAudioJournal::maximumBytes) {
            vellora::test::fillPattern(chunk, total);
            journal.append(chunk);
            total += chunkBytes;
            say(QByteArray::number(total));
        }
        journal.finish();
        waitForKill();
    } catch (const vellora::Error& error) {
        say("error:" + error.description().toUtf8());
        return 1;
    }
}
