/*
 * Exercises the private file helpers on a real file system: atomic replacement, private folders,
 * and opening and reading with links refused. The tests look at the disk after each call, through
 * entries() for leftovers and modeOf() for permissions, because a call that fails must also leave
 * the earlier state intact. Failures surface as FileError; the folder and AtomicFile tests pass a
 * raise callback that records the kind or stage before it throws.
 */
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"
#include "FolderSyncWatch.h"
#include "TestSupport.h"

#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace files = vellora::files;
using vellora::test::TempFolder;

namespace {

// Hidden and system entries are included so that a temporary file with a leading dot or a dangling
// link left behind is seen too.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

int modeOf(const QString& path) {
    struct stat info {};
    // lstat does not follow a link, so the mode is that of the path itself. The mask keeps the
    // permission and special bits and drops the file type, which allows a plain comparison with
    // 0600 or 0700.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return static_cast<int>(info.st_mode & 07777);
}

TEST(AtomicWrite, ReplacesContentPrivatelyAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("capture.json"));
    files::writeAtomically(path, "first");
    // The second write meets an existing file, so the checks below cover replacement and not just
    // creation.
    files::writeAtomically(path, "second");
    EXPECT_EQ(files::readPrivateFile(path, 100).value(), QByteArray("second"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("capture.json")});
}

TEST(AtomicWrite, RefusesASymbolicLinkAndLeavesItsTargetAlone) {
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("elsewhere"));
    QFile(target).open(QIODevice::WriteOnly);
    const QString link = folder.file(QStringLiteral("notes.json"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_THROW(files::writeAtomically(link, "data"), vellora::FileError);
    // The three checks rule out different mistakes: writing through the link, replacing the link
    // with a file, and leaving a temporary file beside the two entries.
    EXPECT_EQ(QFileInfo(target).size(), 0);
    EXPECT_TRUE(files::isSymbolicLink(link));
    EXPECT_EQ(entries(folder.path()).size(), 2);
}

// The write fails for want of room: a child process may write no file
// larger than one byte (this holds for root too), so the new content cannot
// reach its temporary file.
TEST(AtomicWrite, FailureKeepsThePreviousContentAndRemovesTheTemporaryFile) {
    TempFolder folder;
    const QString sub = folder.file(QStringLiteral("sub"));
    files::ensurePrivateFolder(sub);
    const QString path = sub + QStringLiteral("/doc.json");
    files::writeAtomically(path, "kept");
    // The size limit applies to a whole process and its hard value cannot be raised again without
    // privilege, so it is set in a child and the test process stays unaffected.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Going over the limit raises SIGXFSZ, which would kill the child by default. With the
        // signal ignored, the write returns an error that the code under test can handle.
        const rlimit oneByte{1, 1};
        // The child leaves through _exit on every path, so it runs no destructors or exit
        // handlers; its copy of the TempFolder must not act on the folder that the parent still
        // inspects.
        if (::setrlimit(RLIMIT_FSIZE, &oneByte) != 0) ::_exit(3);
        try {
            files::writeAtomically(path, "lost");
        } catch (const vellora::FileError&) {
            ::_exit(0);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this comes before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 2: another error, 3: no limit";
    EXPECT_EQ(files::readPrivateFile(path, 100).value(), QByteArray("kept"));
    EXPECT_EQ(entries(sub), QStringList{QStringLiteral("doc.json")});
}

TEST(AtomicWrite, RenameOverAFolderFailsWithoutATemporaryLeftBehind) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("occupied"));
    ASSERT_TRUE(QDir().mkdir(path));
    QFile(path + QStringLiteral("/inside")).open(QIODevice::WriteOnly);
    // A regular file cannot be renamed over a folder, so the failure comes at the last step, when
    // the temporary file already exists and has to be cleaned up.
    EXPECT_THROW(files::writeAtomically(path, "data"), vellora::FileError);
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("occupied")});
}

TEST(PrivateFolder, CreatesNestedFoldersWithMode0700AndTightensExistingOnes) {
    TempFolder folder;
    const QString nested = folder.file(QStringLiteral("a/b/c"));
    files::ensurePrivateFolder(nested);
    EXPECT_EQ(modeOf(nested), 0700);
    // The parents created on the way get the private mode as well, not only the last folder.
    EXPECT_EQ(modeOf(folder.file(QStringLiteral("a"))), 0700);
    ::chmod(QFile::encodeName(nested).constData(), 0755);
    // An existing folder is not taken as it is: the 0755 set just before must return to 0700.
    files::ensurePrivateFolder(nested);
    EXPECT_EQ(modeOf(nested), 0700);
}

TEST(PrivateFolder, RefusesSymbolicLinksAndFiles) {
    TempFolder folder;
    const QString real = folder.file(QStringLiteral("real"));
    files::ensurePrivateFolder(real);
    const QString link = folder.file(QStringLiteral("link"));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()), 0);
    // Refused although the link leads to a folder that would pass on its own.
    EXPECT_THROW(files::ensurePrivateFolder(link), vellora::FileError);
    const QString file = folder.file(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_THROW(files::ensurePrivateFolder(file), vellora::FileError);
}

// A tree with a link in the middle: <temp>/top/link -> <temp>/top/real.
struct LinkedTree {
    // The members are initialised in this order and each path builds on the one before, so the
    // order must stay.
    TempFolder temp;
    QString top = temp.file(QStringLiteral("top"));
    // Runs through the link to a folder that does not exist yet; if the link is followed, it
    // appears as real/private.
    QString below = top + QStringLiteral("/link/private");
    LinkedTree() {
        files::ensurePrivateFolder(top + QStringLiteral("/real"));
        // The target is relative and so resolves in the folder that holds the link, which is top.
        EXPECT_EQ(::symlink("real", QFile::encodeName(top + QStringLiteral("/link")).constData()), 0);
    }
};

struct WalkCase : vellora::test::NamedCase {
    bool walkParents;
    // Relative to the tree: "" none, "top", "link" (the link itself), "private".
    const char* walkTop;
    // No value means the link is followed and the folder gets created behind it.
    std::optional<files::FolderFault::Kind> fault;
};

class PrivateFolderWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(PrivateFolderWalk, RefusesALinkOnlyWhereThePolicyLooks) {
    const WalkCase& c = GetParam();
    LinkedTree tree;
    files::PrivateFolderPolicy policy;
    policy.walkParents = c.walkParents;
    const QString top = QString::fromLatin1(c.walkTop);
    // An empty walkTop leaves linkWalkTop at its default.
    if (top == QStringLiteral("top")) policy.linkWalkTop = tree.top;
    if (top == QStringLiteral("private")) policy.linkWalkTop = tree.below;
    std::optional<files::FolderFault> seen;
    policy.raise = [&](const files::FolderFault& fault) {
        // Copied before the throw, since the callback does not return and the test reads the fault
        // afterwards.
        seen = fault;
        throw vellora::FileError(QStringLiteral("refused"), fault.error);
    };
    if (c.fault) {
        EXPECT_THROW(files::preparePrivateFolder(tree.below, policy), vellora::FileError);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->kind, *c.fault);
        // The fault names the link that was met, not the deeper folder that was asked for.
        EXPECT_EQ(seen->path, tree.top + QStringLiteral("/link"));
        EXPECT_FALSE(QFileInfo::exists(tree.top + QStringLiteral("/real/private"))); // nothing created
    } else {
        files::preparePrivateFolder(tree.below, policy);
        EXPECT_EQ(modeOf(tree.top + QStringLiteral("/real/private")), 0700);
    }
}

// The link sits between top and private. It is refused when the walk covers that stretch and
// followed when the walk is off or ends at private, below the link.
INSTANTIATE_TEST_SUITE_P(Policies, PrivateFolderWalk,
                         ::testing::Values(WalkCase{"folderOnlyFollowsALinkedParent", false, "", std::nullopt},
                                           WalkCase{"walkToTheRootRefusesIt", true, "", files::FolderFault::Kind::redirected},
                                           WalkCase{"walkToATopAboveTheLinkRefusesIt", true, "top",
                                                    files::FolderFault::Kind::redirected},
                                           WalkCase{"walkEndingBelowTheLinkFollowsIt", true, "private", std::nullopt}),
                         vellora::test::caseName);

// Each refused call adds one kind to seen, so the final comparison checks the order of the calls
// as well as their kinds.
TEST(PrivateFolder, ReportsEachFaultThroughThePolicy) {
    TempFolder folder;
    std::vector<files::FolderFault::Kind> seen;
    files::PrivateFolderPolicy policy;
    policy.raise = [&](const files::FolderFault& fault) {
        seen.push_back(fault.kind);
        throw vellora::FileError(QStringLiteral("refused"), fault.error);
    };
    const QString file = folder.file(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_THROW(files::preparePrivateFolder(file, policy), vellora::FileError);
    // The parent is a regular file, so the folder cannot be made beneath it and the fault is
    // create, not notFolder.
    EXPECT_THROW(files::preparePrivateFolder(file + QStringLiteral("/below"), policy), vellora::FileError);
    // With creation off, a missing folder is an inspect fault, and the attempt must not leave the
    // folder behind.
    policy.create = false;
    EXPECT_THROW(files::preparePrivateFolder(folder.file(QStringLiteral("missing")), policy), vellora::FileError);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("missing"))));
    policy.create = true;
    // This process's /proc folder is its own but no one can change its mode.
    EXPECT_THROW(files::preparePrivateFolder(QStringLiteral("/proc/") + QString::number(::getpid()), policy), vellora::FileError);
    using Kind = files::FolderFault::Kind;
    EXPECT_EQ(seen, (std::vector<Kind>{Kind::notFolder, Kind::create, Kind::inspect, Kind::protect}));

    // Giving a folder to another user needs root, so the ownership check is skipped for other
    // users.
    if (::geteuid() == 0) {
        const QString other = folder.file(QStringLiteral("other"));
        ASSERT_TRUE(QDir().mkdir(other));
        ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
        policy.requireOwner = true;
        EXPECT_THROW(files::preparePrivateFolder(other, policy), vellora::FileError);
        EXPECT_EQ(seen.back(), Kind::notOwned);
    }
}

TEST(AtomicFile, ReplacesOnlyOnCommitAndNamesTheFailedStage) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("export.json"));
    files::writeAtomically(path, "earlier");
    {
        // Leaves the block without commit(), so the destructor must remove the temporary file and
        // the earlier content must survive.
        files::AtomicFile file(path, QStringLiteral(".export-"));
        file.write("abandoned");
        EXPECT_TRUE(QFileInfo(file.temporaryPath()).fileName().startsWith(QStringLiteral(".export-")));
        EXPECT_EQ(modeOf(file.temporaryPath()), 0600);
    }
    EXPECT_EQ(files::readPrivateFile(path, 100).value(), QByteArray("earlier"));
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("export.json")});

    std::vector<files::AtomicFile::Stage> stages;
    const files::AtomicFile::Raise raise = [&](files::AtomicFile::Stage stage, const QString&, int error) {
        stages.push_back(stage);
        throw vellora::FileError(QStringLiteral("failed"), error);
    };
    // The folder of the target does not exist, so the constructor already fails, at the create
    // stage.
    EXPECT_THROW(files::AtomicFile(folder.file(QStringLiteral("absent/x.json")), {}, raise), vellora::FileError);
    const QString occupied = folder.file(QStringLiteral("occupied"));
    ASSERT_TRUE(QDir().mkpath(occupied + QStringLiteral("/inside")));
    files::AtomicFile blocked(occupied, {}, raise);
    blocked.write("data");
    // Creating and writing succeed here, and only the rename onto a folder that is not empty
    // fails, which gives the second recorded stage.
    EXPECT_THROW(blocked.commit(), vellora::FileError);
    EXPECT_EQ(stages,
              (std::vector<files::AtomicFile::Stage>{files::AtomicFile::Stage::create, files::AtomicFile::Stage::rename}));
}

TEST(AtomicFile, SynchronisesTheFolderAfterTheRename) {
    TempFolder folder;
    // The watch must be in place before the file is created, otherwise it could miss the rename
    // and what follows it. A rename is sure to survive a power loss only once the folder itself
    // has been synchronised, and opening the folder after the rename is the sign looked for.
    vellora::test::FolderSyncWatch watch(folder.path());
    ASSERT_TRUE(watch.isWatching());
    files::AtomicFile file(folder.file(QStringLiteral("doc.json")));
    file.write("data");
    file.commit();
    EXPECT_TRUE(watch.openedAfterRename());
}

TEST(PrivateFile, OpenRefusesLinksAndReadEnforcesItsLimit) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("source.pcm"));
    // O_EXCL makes the call fail if the path already exists, so the mode checked below belongs to
    // a newly created file.
    const int fd = files::openPrivateFile(path, O_RDWR | O_CREAT | O_EXCL);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    EXPECT_EQ(modeOf(path), 0600);
    const QString link = folder.file(QStringLiteral("link.pcm"));
    ASSERT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_THROW(files::openPrivateFile(link, O_RDONLY), vellora::FileError);
    EXPECT_THROW(files::readPrivateFile(link, 100), vellora::FileError);
    // The file holds 5 bytes: a limit of 4 is an error and does not give a shortened result.
    EXPECT_THROW(files::readPrivateFile(path, 4), vellora::FileError);
    // A missing file is not an error but gives no value, so callers can tell it from a refused
    // one.
    EXPECT_FALSE(files::readPrivateFile(folder.file(QStringLiteral("missing")), 4).has_value());
}

} // namespace

namespace {

// Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so a
// plain blocking open would hang the test instead of failing it.
TEST(PrivateFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempFolder folder;
    const QString fifo = folder.file(QStringLiteral("transcript.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(files::openPrivateFile(fifo, O_RDONLY), vellora::FileError);
    EXPECT_THROW(files::readPrivateFile(fifo, 100), vellora::FileError);
    // A regular file opened without O_NONBLOCK keeps blocking reads.
    const QString path = folder.file(QStringLiteral("plain"));
    const int fd = files::openPrivateFile(path, O_RDWR | O_CREAT);
    // Whatever is done to avoid that wait must not leave O_NONBLOCK set on the descriptor handed
    // to the caller.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

} // namespace
