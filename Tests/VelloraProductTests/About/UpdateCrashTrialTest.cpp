#include "UpdateFixtures.h"

#include "VelloraPlatform/Update/InstalledPrefix.h"
#include "VelloraPlatform/Update/UpdateArchive.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace vellora {
namespace {

using test::Release;
using test::TreeEntry;

QList<TreeEntry> largeTree(const Release& release) {
    auto entries = test::installationTree(release);
    // Enough files that a kill lands inside the extraction as often as around the exchange.
    QJsonArray files{QStringLiteral("bin/vellora"), QStringLiteral("lib/vellora/README")};
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("lib/vellora/part-%1").arg(i);
        entries.append({name, QByteArray(16 * 1024, char('a' + release.build % 26)), S_IFREG | 0644});
        files.append(name);
    }
    for (auto& entry : entries) {
        if (entry.name != update::InstallMarker::relativePath) continue;
        auto marker = QJsonDocument::fromJson(entry.content).object();
        marker.insert(QStringLiteral("files"), files);
        entry.content = QJsonDocument(marker).toJson();
    }
    return entries;
}

// An installing child killed at random points: the prefix is always exactly
// the old or the new tree, and the next start clears what was left beside it.
TEST(UpdateCrashTrial, AKilledInstallationLeavesTheOldOrTheNewTree) {
    const Release oldRelease{QStringLiteral("com.dunmere.vellora"), QStringLiteral("1.2"), 34, {}};
    const Release newRelease{QStringLiteral("com.dunmere.vellora"), QStringLiteral("1.3"), 35, {}};
    QTemporaryDir trees;
    test::writeTree(trees.filePath(QStringLiteral("old")), largeTree(oldRelease));
    test::writeTree(trees.filePath(QStringLiteral("new")), largeTree(newRelease));
    const auto oldTree = test::snapshot(trees.filePath(QStringLiteral("old")));
    const auto newTree = test::snapshot(trees.filePath(QStringLiteral("new")));
    const QByteArray archive = test::zipOf(largeTree(newRelease));
    update::UpdateItem item;
    item.bundleID = newRelease.bundleID;
    item.version = newRelease.version;
    item.build = newRelease.build;
    item.architecture = update::currentArchitecture();

    QRandomGenerator random(test::trialSeed());
    int sawOld = 0, sawNew = 0;
    // The first trial runs to its end and measures how long an installation
    // takes; the others are killed somewhere within (a little past) that time.
    qint64 span = 0;
    for (int trial = 0; trial < 41; ++trial) {
        QTemporaryDir root;
        const QString prefix = root.filePath(QStringLiteral("Vellora"));
        test::writeTree(prefix, largeTree(oldRelease));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                const QString staging = update::makeStagingFolder(prefix);
                QFile file(staging + QStringLiteral("/update.zip"));
                if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size()) ::_exit(2);
                file.close();
                update::extractArchive(file.fileName(), staging + QStringLiteral("/tree"), item);
                update::swapIntoPlace(prefix, staging + QStringLiteral("/tree"));
                QDir(staging).removeRecursively();
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        QElapsedTimer clock;
        clock.start();
        if (trial > 0) {
            ::usleep(useconds_t(random.bounded(qint64(0), span * 12 / 10 + 1)));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (trial == 0) span = clock.nsecsElapsed() / 1000;
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the child failed on its own: " << WEXITSTATUS(status);

        const auto after = test::snapshot(prefix);
        ASSERT_TRUE(after == oldTree || after == newTree) << "trial " << trial << " left a mixed tree";
        (after == oldTree ? sawOld : sawNew)++;
        // The next start.
        update::clearLeftovers(prefix);
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Vellora")});
        EXPECT_NO_THROW(update::requireSelfContained(prefix));
    }
    // Both outcomes happen, or the kills never landed where it matters.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

} // namespace
} // namespace vellora
