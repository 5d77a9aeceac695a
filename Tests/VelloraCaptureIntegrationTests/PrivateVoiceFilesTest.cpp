/*
 * Checks the file rules that voice data relies on: owner-only permissions, no symbolic links,
 * replacement in one step and digests over an exact prefix. Each test works on real files in its
 * own temporary folder and looks at the result through the file system, not only at what the call
 * returns. Refusals are checked twice where it matters, by the sentence thrown and by what was
 * left on disk.
 */
#include "CaptureTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>

namespace vellora {
namespace {

using test::expectFileError;
using test::expectSentence;

// Uses lstat, so a link would be described itself and not its target. The struct starts zeroed, so
// a path that cannot be read gives mode 0, which matches none of the expected modes.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Names that begin with a dot are hidden, so without QDir::Hidden this list would be empty
// whatever was left behind and the checks on it would prove nothing.
QStringList hiddenTemporaries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".voice-*.tmp")}, QDir::Hidden | QDir::Files);
}

TEST(PrivateVoiceFiles, directoryRefusesALinkOnThePathAndAcceptsTheRealPath) {
    test::TempFolder temp;
    QDir().mkpath(temp.file(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(temp.file(QStringLiteral("real")), temp.file(QStringLiteral("link"))));
    const QString throughLink = temp.file(QStringLiteral("link/session"));
    expectSentence([&] { PrivateVoiceFiles::directory(throughLink); },
                   QStringLiteral("Voice storage cannot use a redirected folder."));
    // The refusal must come before anything is created behind the link.
    EXPECT_FALSE(QFileInfo::exists(temp.file(QStringLiteral("real/session"))));

    // The same folder is accepted by its real path, so it was the link that was refused and not
    // the place.
    PrivateVoiceFiles::directory(temp.file(QStringLiteral("real/session")));
    EXPECT_EQ(modeOf(temp.file(QStringLiteral("real/session"))), 0700u);

    // "link/.." is where the link points, one level up, not the folder that
    // holds the link: the link must be seen, not folded away.
    QDir().mkpath(temp.file(QStringLiteral("elsewhere/deep")));
    ASSERT_TRUE(QFile::link(temp.file(QStringLiteral("elsewhere/deep")), temp.file(QStringLiteral("up"))));
    expectSentence([&] { PrivateVoiceFiles::directory(temp.file(QStringLiteral("up/../session"))); },
                   QStringLiteral("Voice storage cannot use a redirected folder."));
    // Folding the text of "up/../session" would create this folder, and following the link would
    // create elsewhere/session. Neither may appear.
    EXPECT_FALSE(QFileInfo::exists(temp.file(QStringLiteral("session"))));
    EXPECT_FALSE(QFileInfo::exists(temp.file(QStringLiteral("elsewhere/session"))));
}

TEST(PrivateVoiceFiles, directoryNarrowsAnExistingFolder) {
    test::TempFolder temp;
    // The mode is set to 0755 explicitly, so the starting point does not depend on the umask of
    // the test run.
    const QString folder = temp.file(QStringLiteral("wide"));
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    PrivateVoiceFiles::directory(folder);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(PrivateVoiceFiles, atomicReplacesCompletelyAndLeavesNoTemporary) {
    test::TempFolder temp;
    const QString target = temp.file(QStringLiteral("capture.json"));
    // The old content is longer than the new, so writing over it in place would leave a tail of x
    // characters after the two new bytes.
    test::writeFile(target, QByteArray(500, 'x'));
    PrivateVoiceFiles::atomic(QByteArrayLiteral("{}"), target);
    EXPECT_EQ(test::readAll(target), QByteArrayLiteral("{}"));
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_TRUE(hiddenTemporaries(temp.path()).isEmpty());
}

TEST(PrivateVoiceFiles, atomicFailureKeepsTheEarlierVersionAndNoTemporary) {
    test::TempFolder temp;
    // A folder in place of the destination: the rename over it fails.
    const QString target = temp.file(QStringLiteral("capture.json"));
    // Creates the target as a folder with something in it, which a file cannot be renamed over.
    // The temporary has been written by then and must be removed again.
    QDir().mkpath(target + QStringLiteral("/inside"));
    expectSentence([&] { PrivateVoiceFiles::atomic(QByteArrayLiteral("{}"), target); },
                   QStringLiteral("Could not commit voice data. Its earlier version was kept."));
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(hiddenTemporaries(temp.path()).isEmpty());

    // A folder that does not exist: the temporary cannot be created.
    expectSentence([&] { PrivateVoiceFiles::atomic(QByteArrayLiteral("{}"), temp.file(QStringLiteral("none/capture.json"))); },
                   QStringLiteral("Could not create voice data. Check free space and permissions."));
}

TEST(PrivateVoiceFiles, regularRefusesLinksAndReportsMissingFilesAsFileErrors) {
    test::TempFolder temp;
    const QString file = temp.file(QStringLiteral("source.pcm"));
    test::writeFile(file, "ab");
    ASSERT_TRUE(QFile::link(file, temp.file(QStringLiteral("alias.pcm"))));
    // Passing means not throwing; the link to this very file is refused just below.
    PrivateVoiceFiles::regular(file);
    expectSentence([&] { PrivateVoiceFiles::regular(temp.file(QStringLiteral("alias.pcm"))); },
                   QStringLiteral("Voice data is not a regular file. The original was kept."));
    expectSentence([&] { PrivateVoiceFiles::regular(temp.path()); },
                   QStringLiteral("Voice data is not a regular file. The original was kept."));
    // A missing file is reported with its errno and not with a sentence, so a caller can tell
    // absent data from data of the wrong kind.
    expectFileError([&] { PrivateVoiceFiles::regular(temp.file(QStringLiteral("missing.pcm"))); }, ENOENT);
}

TEST(PrivateVoiceFiles, digestCoversExactlyTheRequestedPrefix) {
    test::TempFolder temp;
    const QString file = temp.file(QStringLiteral("source.pcm"));
    const QByteArray data = test::patternPCM(3'000'000); // more than two read chunks
    test::writeFile(file, data);

    EXPECT_EQ(PrivateVoiceFiles::digest(file), test::sha256Hex(data));
    // A length of 0 means an empty prefix and not the whole file, so the result is the hash of no
    // bytes.
    EXPECT_EQ(PrivateVoiceFiles::digest(file, 0), test::sha256Hex(QByteArray()));
    // The prefix ends two bytes past 1 MiB, so a digest that rounded to a block of that size would
    // differ.
    EXPECT_EQ(PrivateVoiceFiles::digest(file, 1'048'578), test::sha256Hex(data.first(1'048'578)));
    // Asking for more than the file holds is an error; hashing the bytes that exist would hide
    // lost audio.
    expectSentence([&] { PrivateVoiceFiles::digest(file, data.size() + 2); },
                   QStringLiteral("The recording is shorter than its saved checkpoint."));

    static const QRegularExpression lowerHex(QStringLiteral("^[0-9a-f]{64}$"));
    EXPECT_TRUE(lowerHex.match(PrivateVoiceFiles::digest(file, 10)).hasMatch());
}

} // namespace
} // namespace vellora
