/*
 * Drives DiagnosticFileLog against real files in a temporary folder and reads back what lands on
 * disk. A log holds early lines until start() gives it a folder, append() adds lines, and flush()
 * has to come before a test reads, since only then are the earlier appends sure to be in the file.
 * The tests pin the line format, the private modes, the rotation through numbered files and the
 * ways start() and a write can fail.
 */
#include "TestSupport.h"

#include "VelloraDiagnostics/DiagnosticFileError.h"
#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/PrivateDiagnosticsFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

constexpr auto info = DiagnosticLevel::info;
constexpr auto app = DiagnosticCategory::app;

// A file that can't be opened reads as empty. A check that some text is absent would pass on a
// missing file too, so it needs a partner that checks for text that is present.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// lstat looks at a link itself, not at its target. A failed call gives 0, which matches none of
// the expected modes.
mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// A text that makes an "info [app]" line exactly `lineBytes` long.
QString textForLine(qsizetype lineBytes) {
    // Only the length of the sample prefix counts: 37 bytes once the closing NUL is taken off,
    // newline included. textForLine(1024) thus returns 987 letters.
    const qsizetype overhead = qsizetype(sizeof("2026-03-04T05:06:07.089Z info [app] \n") - 1);
    return QString(lineBytes - overhead, QLatin1Char('x'));
}

class FileLog : public ::testing::Test {
protected:
    QString logs() const { return folder.file(QStringLiteral("Logs")); }
    QString logFile(int index) const { return logs() + QLatin1Char('/') + DiagnosticFileLog::fileName(index); }

    // Members are destroyed in reverse order, so the log goes before the folder it writes into.
    test::TempFolder folder;
    DiagnosticFileLog log{false};
};

TEST_F(FileLog, writesOneStampedLinePerEntry) {
    log.start(logs());
    log.append(DiagnosticLevel::notice, DiagnosticCategory::cloudTalk, QStringLiteral("Connected: caf\u00e9"));
    log.append(DiagnosticLevel::fault, DiagnosticCategory::storage, QStringLiteral("x"));
    log.flush();
    // Two lines that each end in a newline split into three parts, the last one empty.
    const QList<QByteArray> lines = readFile(logFile(0)).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z "));
    EXPECT_TRUE(stamp.match(QString::fromUtf8(lines[0])).hasMatch()) << lines[0].constData();
    EXPECT_TRUE(lines[0].endsWith(" notice [cloud-talk] Connected: caf\xC3\xA9"));
    EXPECT_TRUE(lines[1].endsWith(" fault [storage] x"));
    EXPECT_EQ(modeOf(logFile(0)), 0600u);
    EXPECT_EQ(modeOf(logs()), 0700u);
}

TEST_F(FileLog, keepsTheNewest400EarlyLinesAndNeverDebug) {
    // These are 50 more info lines than the log keeps, so early 0 to 49 are dropped. The debug
    // lines in between must not use up places, or fewer than 400 info lines would be left.
    for (int i = 0; i < 450; ++i) {
        log.append(info, app, QStringLiteral("early ") + QString::number(i));
        log.append(DiagnosticLevel::debug, app, QStringLiteral("debug ") + QString::number(i));
    }
    EXPECT_TRUE(log.files().isEmpty());
    EXPECT_FALSE(log.logsDirectory().has_value());
    log.start(logs());
    log.append(info, app, QStringLiteral("after start"));
    log.append(DiagnosticLevel::debug, app, QStringLiteral("debug after start"));
    log.flush();

    const QList<QByteArray> lines = readFile(logFile(0)).split('\n');
    // 400 early lines, the one appended after start() and the empty part behind the final newline
    // make 402. The loop below relies on this size for its indexes.
    ASSERT_EQ(lines.size(), 402);
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(lines[i].endsWith(QByteArray(QByteArray(" info [app] early ") + QByteArray::number(i + 50)))) << i;
    EXPECT_TRUE(lines[400].endsWith("after start"));
    EXPECT_FALSE(readFile(logFile(0)).contains("debug"));
    EXPECT_EQ(log.logsDirectory(), QDir::cleanPath(logs()));
}

TEST_F(FileLog, echoCopiesEveryLineIncludingDebug) {
    const QString echoPath = folder.file(QStringLiteral("stderr.txt"));
    const int echoFd = ::open(QFile::encodeName(echoPath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(echoFd, 0);
    {
        // The inner scope destroys this log before echoFd is closed, so it can't write to a closed
        // descriptor.
        DiagnosticFileLog echoing(true, echoFd);
        echoing.append(DiagnosticLevel::debug, app, QStringLiteral("before start"));
        echoing.start(logs());
        echoing.append(DiagnosticLevel::debug, app, QStringLiteral("debug line"));
        echoing.setStandardErrorEcho(false);
        echoing.append(info, app, QStringLiteral("not echoed"));
        echoing.flush();
        EXPECT_TRUE(readFile(logFile(0)).contains("not echoed"));
    }
    ::close(echoFd);
    const QByteArray echoed = readFile(echoPath);
    EXPECT_TRUE(echoed.contains(" debug [app] before start\n"));
    EXPECT_TRUE(echoed.contains(" debug [app] debug line\n"));
    EXPECT_FALSE(echoed.contains("not echoed"));
}

struct EchoCase : test::NamedCase {
    const char* value; // nullptr: unset
    bool echo;
};

class EchoVariable : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoVariable, onlyTheExactValueOneSwitchesEchoOn) {
    const EchoCase& row = GetParam();
    // A null value unsets the variable, which is a different case from setting it to an empty
    // text.
    if (row.value)
        qputenv("VELLORA_DIAGNOSTICS_STDERR", row.value);
    else
        qunsetenv("VELLORA_DIAGNOSTICS_STDERR");
    EXPECT_EQ(DiagnosticFileLog::echoRequestedByEnvironment(), row.echo);
    qunsetenv("VELLORA_DIAGNOSTICS_STDERR");
}

INSTANTIATE_TEST_SUITE_P(FileLog, EchoVariable,
                         ::testing::Values(EchoCase{"one", "1", true}, EchoCase{"unset", nullptr, false},
                                           EchoCase{"empty", "", false}, EchoCase{"true", "true", false},
                                           EchoCase{"zeroOne", "01", false}, EchoCase{"oneBlank", "1 ", false}),
                         test::caseName);

TEST_F(FileLog, rotatesOnlyWhenALineWouldPassOneMebibyte) {
    log.start(logs());
    const QString text = textForLine(1024);
    // 1,024 lines of 1,024 bytes make 1,048,576 bytes, exactly the limit, and a full file stays in
    // place. Only the next line moves it to index 1.
    for (int i = 0; i < 1024; ++i) log.append(info, app, text);
    log.flush();
    EXPECT_EQ(QFileInfo(logFile(0)).size(), DiagnosticFileLog::maximumFileBytes);
    EXPECT_FALSE(QFileInfo::exists(logFile(1)));

    log.append(info, app, QStringLiteral("next"));
    log.flush();
    EXPECT_EQ(QFileInfo(logFile(1)).size(), DiagnosticFileLog::maximumFileBytes);
    EXPECT_TRUE(readFile(logFile(0)).endsWith(" info [app] next\n"));
    EXPECT_EQ(log.files(), (QStringList{logFile(1), logFile(0)}));
}

TEST_F(FileLog, keepsFourFilesAcrossRotations) {
    log.start(logs());
    // With the six bytes of "roundN" each line ends up 94 bytes short of the limit. One fits in a
    // file and two don't, so each append after the first rotates. Rounds 5, 4, 3 and 2 end at
    // indexes 0 to 3, and rounds 0 and 1 are gone.
    const QString big = textForLine(DiagnosticFileLog::maximumFileBytes - 100);
    for (int round = 0; round < 6; ++round) log.append(info, app, QStringLiteral("round") + QString::number(round) + big);
    log.flush();
    EXPECT_EQ(log.files(), (QStringList{logFile(3), logFile(2), logFile(1), logFile(0)}));
    EXPECT_FALSE(QFileInfo::exists(logFile(4)));
    EXPECT_TRUE(readFile(logFile(0)).contains("round5"));
    EXPECT_TRUE(readFile(logFile(3)).contains("round2"));
    EXPECT_EQ(QDir(logs()).entryList(QDir::Files).size(), 4);
}

TEST_F(FileLog, countsAnExistingFileFromItsSize) {
    ASSERT_NO_FATAL_FAILURE(QDir().mkpath(logs()));
    writeFile(logFile(0), QByteArray(1'000'000, 'o'));
    ::chmod(QFile::encodeName(logFile(0)).constData(), 0644);
    ::chmod(QFile::encodeName(logs()).constData(), 0755);
    // start() has to tighten the modes of a folder and file that already exist, here from 0755 and
    // 0644.
    log.start(logs());
    EXPECT_EQ(modeOf(logFile(0)), 0600u);
    EXPECT_EQ(modeOf(logs()), 0700u);

    const QString text = textForLine(1000);
    // The file is now 576 bytes short of the limit, so the next 1,000-byte line is the first that
    // doesn't fit. A log that counted only its own bytes would not rotate here.
    for (int i = 0; i < 48; ++i) log.append(info, app, text); // 1,048,000 bytes
    log.flush();
    EXPECT_FALSE(QFileInfo::exists(logFile(1)));
    log.append(info, app, text);
    log.flush();
    EXPECT_EQ(QFileInfo(logFile(1)).size(), 1'048'000);
    EXPECT_EQ(QFileInfo(logFile(0)).size(), 1000);
}

TEST_F(FileLog, listsOnlyTheFilesThatExistOldestFirst) {
    ASSERT_TRUE(QDir().mkpath(logs()));
    writeFile(logFile(2), "older\n");
    log.start(logs());
    // The gap at index 1 is skipped. File 0 is listed although nothing was appended, because
    // start() creates it.
    EXPECT_EQ(log.files(), (QStringList{logFile(2), logFile(0)}));
}

TEST_F(FileLog, refusesFoldersAndFilesThatAreNotPrivate) {
    const QString real = folder.file(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(logs()).constData()), 0);
    try {
        log.start(logs());
        FAIL() << "a linked folder was accepted";
    } catch (const DiagnosticFileError& error) {
        EXPECT_EQ(error.code(), DiagnosticFileError::Code::fileWriteNoPermission);
    }

    const QString other = folder.file(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    const QString target = folder.file(QStringLiteral("target.log"));
    writeFile(target, "");
    // The folder is a plain one this time and the link sits under the log file's own name. The
    // error code differs from the one for a linked folder.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(other + QStringLiteral("/diagnostics.log")).constData()),
              0);
    try {
        log.start(other);
        FAIL() << "a linked log file was accepted";
    } catch (const DiagnosticFileError& error) {
        EXPECT_EQ(error.code(), DiagnosticFileError::Code::fileWriteUnknown);
    }
}

TEST_F(FileLog, refusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) VELLORA_SKIP_MISSING("giving a folder to another user needs root");
    ASSERT_TRUE(QDir().mkpath(logs()));
    ASSERT_EQ(::chown(QFile::encodeName(logs()).constData(), 65534, 65534), 0);
    try {
        log.start(logs());
        FAIL() << "a folder of another user was accepted";
    } catch (const DiagnosticFileError& error) {
        EXPECT_EQ(error.code(), DiagnosticFileError::Code::fileWriteNoPermission);
    }
}

TEST(PrivateDiagnosticsFolder, refusesAFolderThatCannotBeMadePrivate) {
    // This process's own /proc folder: a real folder of this user, mode 0555,
    // whose mode no one can change (not even root).
    const QString unchangeable = QStringLiteral("/proc/") + QString::number(::getpid());
    try {
        preparePrivateDiagnosticsFolder(unchangeable);
        FAIL() << "a folder left at 0555 was accepted";
    } catch (const DiagnosticFileError& error) {
        EXPECT_EQ(error.code(), DiagnosticFileError::Code::fileWriteNoPermission);
    }
}

TEST_F(FileLog, aFolderThatCannotBeCreatedKeepsLinesWaiting) {
    const QString blocker = folder.file(QStringLiteral("file"));
    writeFile(blocker, "");
    log.append(info, app, QStringLiteral("waiting"));
    // The path runs through a regular file, so no folder can be created there. The failed start()
    // must leave the folder unset and the early line held, ready for the second start().
    EXPECT_THROW(log.start(blocker + QStringLiteral("/Logs")), FileError);
    EXPECT_FALSE(log.logsDirectory().has_value());
    log.start(logs());
    log.flush();
    EXPECT_TRUE(readFile(logFile(0)).endsWith(" info [app] waiting\n"));
}

TEST_F(FileLog, flushIsOrderedBehindEarlierAppends) {
    log.start(logs());
    // All these lines together stay far below one mebibyte, so nothing rotates and the last one
    // must end file 0.
    for (int i = 0; i < 2000; ++i) log.append(info, app, QStringLiteral("line ") + QString::number(i));
    log.append(DiagnosticLevel::notice, app, QStringLiteral("Terminating normally"));
    log.flush();
    EXPECT_TRUE(readFile(logFile(0)).endsWith(" notice [app] Terminating normally\n"));
}

TEST_F(FileLog, aFailedWriteDropsOnlyThatLine) {
    log.start(logs());
    log.append(info, app, QStringLiteral("first"));
    log.flush();
    const qint64 size = QFileInfo(logFile(0)).size();

    // A file-size limit makes the next write fail with EFBIG.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    // Only the soft limit is lowered, because a process without privileges can't raise its hard
    // limit again.
    tight.rlim_cur = rlim_t(size);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    log.append(info, app, QStringLiteral("dropped"));
    // This flush has to come before the limit is lifted, or the line could still be written
    // normally.
    log.flush();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previousHandler);

    log.append(info, app, QStringLiteral("kept"));
    log.flush();
    const QByteArray content = readFile(logFile(0));
    EXPECT_FALSE(content.contains("dropped"));
    EXPECT_TRUE(content.endsWith(" info [app] kept\n"));
}

} // namespace
} // namespace vellora
