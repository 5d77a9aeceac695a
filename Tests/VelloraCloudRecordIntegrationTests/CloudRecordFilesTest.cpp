/*
 * Tests the file rules that the recording journal rests on: private folders, atomic replacement,
 * bounded reads and the exclusive lock. The fault tests share one pattern: plant a fault, take a
 * `FileTree` of the folder, make the call, then compare both the failure sentence and the tree, so
 * a refusal that still changed something on disk fails. The lock tests also replace `flock` for
 * the whole test program, which lets a test act between the open of a lock file and its locking.
 * That hook is global state and has to be cleared after use.
 */
#include "CloudRecordTestSupport.h"

#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"
#include "VelloraCloudRecordIntegration/CloudRecordOwnership.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

// The test program's own flock: runs a planted step between a caller's
// open and its lock (the window in which a lock file can be replaced), then
// takes the lock through the system call.
namespace {
// Shared by the whole program and used up by the next flock call, whoever makes it. Empty means
// that flock behaves as usual.
std::function<void()> beforeNextFlock;
}
// Defined in the program itself, so the linker picks it ahead of the C library's version. The hook
// is swapped out before it runs, so a flock call made inside the hook cannot run it again. Because
// of noexcept, a hook that throws ends the program.
extern "C" int flock(int fd, int operation) noexcept {
    if (auto hook = std::exchange(beforeNextFlock, nullptr)) hook();
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace vellora {
namespace {

using namespace test::record;
using test::readAll;
using test::TempFolder;
using test::writeFile;

// A folder inside the user's data home, where the link walk ends.
class DataHomeFolder {
public:
    // The XXXXXX is replaced with a unique suffix, and the folder is removed with this object. The
    // checks are EXPECT because ASSERT returns from the function, which a constructor does not
    // allow.
    DataHomeFolder() : m_dir(CloudRecordFiles::dataHome() + QStringLiteral("/cloud-record-test-XXXXXX")) {
        EXPECT_FALSE(CloudRecordFiles::dataHome().isEmpty());
        EXPECT_TRUE(m_dir.isValid());
        // The base must itself pass the privacy check; otherwise a refusal could come from it and
        // not from the planted fault.
        setMode(m_dir.path(), 0700);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// One planted fault with the `create` argument to call with and the exact sentence expected.
// `name` becomes the test case's name.
struct FolderFault {
    const char* name;
    // Plants the fault below `base` and returns the folder to check.
    std::function<QString(const QString& base)> plant;
    bool create;
    QString sentence;
};

class PrivateFolderFaults : public ::testing::TestWithParam<FolderFault> {};

TEST_P(PrivateFolderFaults, areRefusedAndChangeNothing) {
    const DataHomeFolder home;
    const QString folder = GetParam().plant(home.path());
    // Taken after planting, so the fault itself does not count as a change.
    const FileTree before = FileTree::of(home.path());
    EXPECT_EQ(storageFailure([&] { CloudRecordFiles::directory(folder, GetParam().create); }), GetParam().sentence.toStdString());
    EXPECT_EQ(FileTree::of(home.path()), before);
}

// The link is an ancestor of the returned folder, not the folder itself. Neither CloudRecordings
// nor Live exists, so a creating call that followed the link would make them below `real` and
// change the tree.
QString linkedAncestor(const QString& base) {
    QDir(base).mkpath(QStringLiteral("real"));
    QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/link"));
    return base + QStringLiteral("/link/CloudRecordings/Live");
}

// Mode 0755 lets group and others list the folder. It has to be refused as it is: tightening it to
// 0700 would also show up as a change in the tree.
QString openFolder(const QString& base) {
    QDir(base).mkpath(QStringLiteral("CloudRecordings"));
    setMode(base + QStringLiteral("/CloudRecordings"), 0755);
    return base + QStringLiteral("/CloudRecordings");
}

INSTANTIATE_TEST_SUITE_P(
    CloudRecordFiles, PrivateFolderFaults,
    ::testing::Values(FolderFault{"linkedAncestorWhenCreating", linkedAncestor, true, redirected},
                      FolderFault{"linkedAncestorWhenChecking", linkedAncestor, false, redirected},
                      FolderFault{"folderIsALink",
                                  [](const QString& base) -> QString {
                                      // Here the last component is the link, and its target
                                      // exists, so a check that looked only at the target would
                                      // find a proper folder.
                                      QDir(base).mkpath(QStringLiteral("real"));
                                      QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/records"));
                                      return base + QStringLiteral("/records");
                                  },
                                  true, redirected},
                      FolderFault{"fileInPlace",
                                  [](const QString& base) -> QString {
                                      // A regular file stands where a parent folder is needed, so
                                      // Live can be neither opened nor made below it.
                                      makePrivateFile(base + QStringLiteral("/records"), "x");
                                      return base + QStringLiteral("/records/Live");
                                  },
                                  true, redirected},
                      FolderFault{"openToOthersWhenCreating", openFolder, true, notPrivate},
                      FolderFault{"openToOthersWhenChecking", openFolder, false, notPrivate},
                      FolderFault{"missingWithoutCreate",
                                  [](const QString& base) -> QString { return base + QStringLiteral("/absent"); }, false,
                                  notPrivate}),
    test::caseName);

TEST(CloudRecordFiles, createMakesMissingFoldersPrivateAndAcceptsThemAgain) {
    const TempFolder temp;
    // The path goes through `..` on purpose: a/b/../b/c comes down to a/b/c, and the three folders
    // on that way must end up with mode 0700.
    const QString folder = temp.path() + QStringLiteral("/a/b/../b/c");
    CloudRecordFiles::directory(folder, true);
    for (const char* made : {"/a", "/a/b", "/a/b/c"}) EXPECT_EQ(modeOf(temp.path() + QLatin1String(made)), 0700u) << made;
    // Existing private folders must be accepted both with and without `create`. There is no EXPECT
    // here because a throw already fails the test.
    CloudRecordFiles::directory(folder, true);
    CloudRecordFiles::directory(folder, false);
}

// A fault at the path that `atomic` is to replace. The plant also gets the folder, for faults that
// need a second file.
struct TargetFault {
    const char* name;
    std::function<void(const QString& folder, const QString& target)> plant;
};

class AtomicTargetFaults : public ::testing::TestWithParam<TargetFault> {};

TEST_P(AtomicTargetFaults, areRefusedAndChangeNothing) {
    const TempFolder temp;
    const QString target = temp.file(QStringLiteral("manifest.json"));
    GetParam().plant(temp.path(), target);
    const FileTree before = FileTree::of(temp.path());
    // The old content is "old" and the write would bring "new", so the tree comparison that
    // follows would reveal a replacement made in spite of the refusal.
    EXPECT_EQ(storageFailure([&] { CloudRecordFiles::atomic("new", target); }), couldNotOpen.toStdString());
    EXPECT_EQ(FileTree::of(temp.path()), before);
}

INSTANTIATE_TEST_SUITE_P(CloudRecordFiles, AtomicTargetFaults,
                         ::testing::Values(TargetFault{"symbolicLink",
                                                       [](const QString& folder, const QString& target) {
                                                           // The file behind the link is private and valid;
                                                           // only the link makes the target unacceptable.
                                                           makePrivateFile(folder + QStringLiteral("/elsewhere"), "old");
                                                           QFile::link(folder + QStringLiteral("/elsewhere"), target);
                                                       }},
                                           TargetFault{"hardLinked",
                                                       [](const QString& folder, const QString& target) {
                                                           // With a second name the file has a link count of 2,
                                                           // so its content can also be reached outside the
                                                           // expected path.
                                                           makePrivateFile(target, "old");
                                                           ::link(
                                                               QFile::encodeName(target).constData(),
                                                               QFile::encodeName(folder + QStringLiteral("/second")).constData());
                                                       }},
                                           TargetFault{"readableByOthers",
                                                       [](const QString&, const QString& target) {
                                                           // The mode is set explicitly so that the case does
                                                           // not depend on the umask.
                                                           writeFile(target, "old");
                                                           setMode(target, 0644);
                                                       }}),
                         test::caseName);

// Two writes cover both cases: "first" creates the target and "second" replaces it. The leftover
// has the form of an interrupted write's temporary file and must be neither reused nor removed.
TEST(CloudRecordFiles, atomicReplacesTheTargetBesideALeftoverTemporaryFile) {
    const TempFolder temp;
    const QString target = temp.file(QStringLiteral("recording.json"));
    const QString leftover = temp.file(QStringLiteral(".cloud-record-0A1B2C3D-0000-4000-8000-000000000000.tmp"));
    makePrivateFile(leftover, "torn");
    CloudRecordFiles::atomic("first", target);
    CloudRecordFiles::atomic("second", target);
    EXPECT_EQ(readAll(target), QByteArrayLiteral("second"));
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(readAll(leftover), QByteArrayLiteral("torn"));
    // Two files are the target and the old leftover, so both writes took away their own temporary
    // files. Hidden is needed because the leftover's name begins with a dot.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(CloudRecordFiles, readIsBoundedBySizeAndRefusesLinks) {
    const TempFolder temp;
    const QString exact = temp.file(QStringLiteral("exact"));
    makePrivateFile(exact, QByteArray(64, 'x'));
    // The limit is inclusive: 64 bytes pass with a limit of 64 and fail with 63. Too much data is
    // an error and is not cut off at the limit.
    EXPECT_EQ(CloudRecordFiles::read(exact, 64), QByteArray(64, 'x'));
    EXPECT_EQ(storageFailure([&] { CloudRecordFiles::read(exact, 63); }), tooLarge.toStdString());

    const QString empty = temp.file(QStringLiteral("empty"));
    makePrivateFile(empty, "");
    // An empty file is a valid result and not a failure.
    EXPECT_TRUE(CloudRecordFiles::read(empty, 10).isEmpty());

    const QString link = temp.file(QStringLiteral("link"));
    QFile::link(exact, link);
    // The link points at a file that was just read without trouble, so the link alone causes the
    // refusal.
    EXPECT_EQ(storageFailure([&] { CloudRecordFiles::read(link, 64); }), couldNotOpen.toStdString());
    EXPECT_EQ(storageFailure([&] { CloudRecordFiles::validateFile(link); }), couldNotOpen.toStdString());
}

TEST(CloudRecordOwnership, isExclusiveInThisProcessUntilReleased) {
    const TempFolder temp;
    {
        const CloudRecordOwnership first(temp.path());
        // A flock lock belongs to the open file and not to the process, so a second open conflicts
        // even within one process.
        EXPECT_EQ(storageFailure([&] { CloudRecordOwnership second(temp.path()); }), lockHeld.toStdString());
    }
    const CloudRecordOwnership again(temp.path());
    EXPECT_EQ(modeOf(temp.file(QLatin1String(CloudRecordOwnership::lockFileName))), 0600u);
}

TEST(CloudRecordOwnership, aLockHeldByAnotherProcessIsRefusedUntilThatProcessDies) {
    const TempFolder temp;
    // The ownership made and dropped on the next line leaves the lock file behind, unlocked, for
    // the shell to open.
    const QString lockFile = temp.file(QLatin1String(CloudRecordOwnership::lockFileName));
    { const CloudRecordOwnership made(temp.path()); }
    QProcess holder;
    // The shell opens the lock file, locks it and becomes the sleeping holder.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\" && flock -n 9 && echo held && exec sleep 30"), lockFile});
    // The shell gets the lock file as $0 and prints "held" only after flock has succeeded, so
    // output means that the lock is taken. The exec keeps descriptor 9 open in the sleeping
    // process under the same process ID.
    ASSERT_TRUE(holder.waitForReadyRead(5'000));
    EXPECT_EQ(storageFailure([&] { CloudRecordOwnership(temp.path()); }), lockHeld.toStdString());
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    // The kernel drops the lock when the holder's descriptor closes at its death. Waiting for the
    // end comes first, or the next ownership could still meet the lock.
    ASSERT_TRUE(holder.waitForFinished(5'000));
    const CloudRecordOwnership taken(temp.path());
}

// A fault is planted either before the ownership is taken or from inside the flock call; the
// unused function stays null and is skipped.
struct LockFault {
    const char* name;
    std::function<void(const QString& lockFile)> plant; // before the ownership is taken
    std::function<void(const QString& lockFile)> betweenOpenAndLock;
};

class LockFileFaults : public ::testing::TestWithParam<LockFault> {};

TEST_P(LockFileFaults, failAsUnopenable) {
    const TempFolder temp;
    const QString lockFile = temp.file(QLatin1String(CloudRecordOwnership::lockFileName));
    makePrivateFile(lockFile, "");
    if (GetParam().plant) GetParam().plant(lockFile);
    // The lambda refers to locals of this test, so it must not outlive it.
    if (GetParam().betweenOpenAndLock) beforeNextFlock = [&] { GetParam().betweenOpenAndLock(lockFile); };
    // A fault planted during the call changes the folder itself, so the before and after
    // comparison is made only for the other cases.
    const FileTree before = GetParam().betweenOpenAndLock ? FileTree() : FileTree::of(temp.path());
    EXPECT_EQ(storageFailure([&] { CloudRecordOwnership(temp.path()); }), couldNotOpen.toStdString());
    // If the ownership fails before it reaches flock, the hook is still set and would run in a
    // later test with dead references.
    beforeNextFlock = nullptr;
    if (!GetParam().betweenOpenAndLock) {
        EXPECT_EQ(FileTree::of(temp.path()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(CloudRecordOwnership, LockFileFaults,
                         ::testing::Values(LockFault{"readableByOthers", [](const QString& file) { setMode(file, 0644); },
                                                     nullptr},
                                           LockFault{"hardLinked",
                                                     [](const QString& file) {
                                                         ::link(QFile::encodeName(file).constData(),
                                                                QFile::encodeName(file + QStringLiteral(".second")).constData());
                                                     },
                                                     nullptr},
                                           LockFault{"replacedBetweenOpenAndLock", nullptr,
                                                     [](const QString& file) {
                                                         // The rename puts a new file at the lock path after
                                                         // the old one was opened. The descriptor then locks
                                                         // a file without a name, while another process would
                                                         // open and lock the new one, and both would believe
                                                         // they own the folder.
                                                         const QString other = file + QStringLiteral(".other");
                                                         makePrivateFile(other, "");
                                                         ::rename(QFile::encodeName(other).constData(),
                                                                  QFile::encodeName(file).constData());
                                                     }}),
                         test::caseName);

} // namespace
} // namespace vellora
