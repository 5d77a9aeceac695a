#include "HeldLibrary.h"
#include "StoreTestSupport.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraSupport/SerialQueue.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace vellora::test {
namespace {

// The application's writer in a process of its own (StoreCrashWriter
// --serve), and other programs on the same library: the sqlite3 shell, as a
// backup tool or a curious user would run it.
class LibraryLocksTest : public StoreTest {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
            VELLORA_SKIP_MISSING("the sqlite3 shell is not installed");
        }
        writer.start(QStringLiteral(STORE_CRASH_WRITER), {libraryFolder(), QStringLiteral("--serve")});
        ASSERT_TRUE(writer.waitForStarted());
        ASSERT_EQ(answer(), QByteArray("open"));
    }
    void TearDown() override {
        if (writer.state() != QProcess::NotRunning) {
            writer.kill();
            writer.waitForFinished();
        }
    }

    QByteArray answer() {
        if (!waitUntil([&] { return writer.canReadLine() || writer.waitForReadyRead(50); }, std::chrono::seconds(20))) return {};
        return writer.readLine().trimmed();
    }
    // Saves a note named `key` in the writer; its answer.
    QByteArray save(const QString& key) {
        writer.write(key.toUtf8() + '\n');
        return answer();
    }
    // What another program prints for `sql` (it opens the library read-write
    // and closes it).
    static QString outsider(const QString& database, const QString& sql) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 200"), database, sql});
        if (!shell.waitForFinished(20'000)) return QStringLiteral("(no answer)");
        return QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError()).trimmed();
    }
    QString outsider(const QString& sql) const { return outsider(databasePath(), sql); }

    // Whether the kernel lists a lock of the writer on the library file.
    bool writerHoldsALock() const {
        struct stat info {};
        if (::stat(QFile::encodeName(databasePath()).constData(), &info) != 0) return false;
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly)) return false;
        const QByteArray pid = QByteArray::number(writer.processId());
        const QByteArray inode = ':' + QByteArray::number(quint64(info.st_ino));
        for (const QByteArray& line : locks.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 6 && fields.at(4) == pid && fields.at(5).endsWith(inode)) return true;
        }
        return false;
    }

    QProcess writer;
};

TEST_F(LibraryLocksTest, anotherProgramsOpenAndCloseLeaveTheLogAndOurLockAndTheNextEditSurvivesAKill) {
    ASSERT_EQ(save(QStringLiteral("first")), QByteArray("saved local-first"));
    ASSERT_EQ(outsider(QStringLiteral("SELECT count(*) FROM notes")), QStringLiteral("1"));

    EXPECT_TRUE(QFile::exists(databasePath() + QStringLiteral("-wal"))) << "the other program deleted the log";
    EXPECT_TRUE(writerHoldsALock()) << "the writer holds no lock on the library file";

    ASSERT_EQ(save(QStringLiteral("second")), QByteArray("saved local-second"));
    EXPECT_EQ(outsider(QStringLiteral("SELECT count(*) FROM notes WHERE id = 'local-second'")), QStringLiteral("1"))
        << "another program does not see the edit saved after its visit";

    writer.kill();
    ASSERT_TRUE(writer.waitForFinished());
    EXPECT_EQ(outsider(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(outsider(QStringLiteral("SELECT id FROM notes ORDER BY id")), QStringLiteral("local-first\nlocal-second"));
}

TEST_F(LibraryLocksTest, anotherProgramWritingBesideTheWriterLeavesASoundFileAndEachChangeStoredOrRefused) {
    ASSERT_EQ(save(QStringLiteral("opening")), QByteArray("saved local-opening"));
    ASSERT_EQ(outsider(QStringLiteral("CREATE TABLE outside (n INTEGER)")), QString());

    // Both sides write at once: the writer a note for each line, the other
    // program a row for each run of its own.
    QSet<QString> saved{QStringLiteral("local-opening")};
    int refusedByUs = 0;
    std::atomic<int> storedByThem = 0;
    std::atomic<bool> writing = true;
    std::thread them([&] {
        for (int run = 0; writing; ++run) {
            const QString printed = outsider(databasePath(), QStringLiteral("INSERT INTO outside VALUES (%1)").arg(run));
            if (printed.isEmpty())
                ++storedByThem;
            else
                EXPECT_TRUE(printed.contains(QStringLiteral("locked"))) << printed.toStdString();
        }
    });
    for (int i = 0; i < 60; ++i) {
        const QByteArray answered = save(QStringLiteral("n%1").arg(i));
        if (answered.startsWith("saved "))
            saved.insert(QString::fromUtf8(answered.mid(6)));
        else {
            ++refusedByUs;
            EXPECT_TRUE(answered.startsWith("refused ") && answered.size() > 20) << answered.toStdString();
        }
    }
    writing = false;
    them.join();
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished());

    EXPECT_EQ(outsider(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(outsider(QStringLiteral("SELECT count(*) FROM outside")), QString::number(storedByThem));
    QSet<QString> stored;
    for (const LibraryNote& note : store->list()) stored.insert(note.id);
    EXPECT_EQ(stored, saved) << refusedByUs << " saves refused";
}

// A worker reads a library that another program holds at once: its
// connection is opened once, not for every read.
class WorkerConnectionTest : public StoreTest {};

TEST_F(WorkerConnectionTest, aWorkersSecondReadDoesNotWaitForAnotherProgramsWriter) {
    auto counting = [](LocalNotesStore& library) { return library.list().size(); };
    SerialQueue queue(QStringLiteral("test writes"));
    EXPECT_EQ(runTask(onOwnConnection(queue, libraryFolder(), counting)), 0u);
    EXPECT_EQ(runTask(onOwnConnection(libraryFolder(), counting)), 0u);

    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());
    // Past the busy time-out of a fresh opening's schema check.
    EXPECT_EQ(runTask(onOwnConnection(queue, libraryFolder(), counting)), 0u);
    EXPECT_EQ(runTask(onOwnConnection(libraryFolder(), counting)), 0u);
    EXPECT_TRUE(other.held());
}

} // namespace
} // namespace vellora::test
