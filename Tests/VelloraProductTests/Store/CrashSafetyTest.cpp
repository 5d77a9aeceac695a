#include "StoreTestSupport.h"

#include <QProcess>
#include <QSet>

namespace vellora::test {
namespace {

using CrashSafetyTest = StoreTest;

TEST_F(CrashSafetyTest, aKilledWriterLeavesASoundLibraryWithEveryAcknowledgedNote) {
    QProcess writer;
    writer.start(QStringLiteral(STORE_CRASH_WRITER), {libraryFolder()});
    ASSERT_TRUE(writer.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(waitUntil(
        [&] {
            output += writer.readAllStandardOutput();
            return output.count('\n') >= 40;
        },
        std::chrono::seconds(20)));
    writer.kill(); // SIGKILL, in the middle of a save
    ASSERT_TRUE(writer.waitForFinished());
    output += writer.readAllStandardOutput();

    // Only complete lines were acknowledged.
    QList<QByteArray> lines = output.split('\n');
    lines.removeLast();
    ASSERT_GE(lines.size(), 40);

    EXPECT_EQ(scalar("PRAGMA integrity_check"), QStringLiteral("ok"));
    QSet<QString> saved;
    for (const LibraryNote& note : store->list()) saved.insert(note.id);
    for (const QByteArray& key : lines) {
        EXPECT_TRUE(saved.contains(QStringLiteral("local-") + QString::fromUtf8(key))) << key.toStdString();
    }
}

} // namespace
} // namespace vellora::test
