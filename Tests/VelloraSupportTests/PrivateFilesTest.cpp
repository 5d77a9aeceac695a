#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files = vellora::files;
using vellora::test::TempFolder;

namespace {

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

int modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return static_cast<int>(info.st_mode & 07777);
}

TEST(AtomicWrite, ReplacesContentPrivatelyAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("capture.json"));
    files::writeAtomically(path, "first");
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
    EXPECT_EQ(QFileInfo(target).size(), 0);
    EXPECT_TRUE(files::isSymbolicLink(link));
    EXPECT_EQ(entries(folder.path()).size(), 2);
}

TEST(AtomicWrite, FailureKeepsThePreviousContentAndRemovesTheTemporaryFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempFolder folder;
    const QString sub = folder.file(QStringLiteral("sub"));
    files::ensurePrivateFolder(sub);
    const QString path = sub + QStringLiteral("/doc.json");
    files::writeAtomically(path, "kept");
    ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0500), 0);
    EXPECT_THROW(files::writeAtomically(path, "lost"), vellora::FileError);
    ::chmod(QFile::encodeName(sub).constData(), 0700);
    EXPECT_EQ(files::readPrivateFile(path, 100).value(), QByteArray("kept"));
    EXPECT_EQ(entries(sub), QStringList{QStringLiteral("doc.json")});
}

TEST(AtomicWrite, RenameOverAFolderFailsWithoutATemporaryLeftBehind) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("occupied"));
    ASSERT_TRUE(QDir().mkdir(path));
    QFile(path + QStringLiteral("/inside")).open(QIODevice::WriteOnly);
    EXPECT_THROW(files::writeAtomically(path, "data"), vellora::FileError);
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("occupied")});
}

TEST(PrivateFolder, CreatesNestedFoldersWithMode0700AndTightensExistingOnes) {
    TempFolder folder;
    const QString nested = folder.file(QStringLiteral("a/b/c"));
    files::ensurePrivateFolder(nested);
    EXPECT_EQ(modeOf(nested), 0700);
    EXPECT_EQ(modeOf(folder.file(QStringLiteral("a"))), 0700);
    ::chmod(QFile::encodeName(nested).constData(), 0755);
    files::ensurePrivateFolder(nested);
    EXPECT_EQ(modeOf(nested), 0700);
}

TEST(PrivateFolder, RefusesSymbolicLinksAndFiles) {
    TempFolder folder;
    const QString real = folder.file(QStringLiteral("real"));
    files::ensurePrivateFolder(real);
    const QString link = folder.file(QStringLiteral("link"));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_THROW(files::ensurePrivateFolder(link), vellora::FileError);
    const QString file = folder.file(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_THROW(files::ensurePrivateFolder(file), vellora::FileError);
}

TEST(PrivateFile, OpenRefusesLinksAndReadEnforcesItsLimit) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("source.pcm"));
    const int fd = files::openPrivateFile(path, O_RDWR | O_CREAT | O_EXCL);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    EXPECT_EQ(modeOf(path), 0600);
    const QString link = folder.file(QStringLiteral("link.pcm"));
    ASSERT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_THROW(files::openPrivateFile(link, O_RDONLY), vellora::FileError);
    EXPECT_THROW(files::readPrivateFile(link, 100), vellora::FileError);
    EXPECT_THROW(files::readPrivateFile(path, 4), vellora::FileError);
    EXPECT_FALSE(files::readPrivateFile(folder.file(QStringLiteral("missing")), 4).has_value());
}

} // namespace

namespace {

TEST(PrivateFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempFolder folder;
    const QString fifo = folder.file(QStringLiteral("transcript.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(files::openPrivateFile(fifo, O_RDONLY), vellora::FileError);
    EXPECT_THROW(files::readPrivateFile(fifo, 100), vellora::FileError);
    // A regular file opened without O_NONBLOCK keeps blocking reads.
    const QString path = folder.file(QStringLiteral("plain"));
    const int fd = files::openPrivateFile(path, O_RDWR | O_CREAT);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

} // namespace
