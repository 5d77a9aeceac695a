/*
 * Kills a submitting child process at random moments and checks that later runs finish the same
 * recording without repeating work. The parent admits and captures one journal, then lets go of
 * it, because parent and child can hold it only in turn. Each child works on the same folder and
 * reaches the fixture's service through a tunnel that lives in the parent. Progress passes from
 * one child to the next through the journal on disk and the parts the service has stored.
 */
#include "CloudRecordTestSupport.h"

#include "VelloraCloudRecordIntegration/CloudRecordTransfer.h"

#include "CloudVoiceClientTests/CloudVoiceServiceFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>

#include <csignal>

namespace vellora {
namespace {

using namespace test::record;
using test::runTask;

class CloudRecordCrash : public test::voice::VoiceServiceFixture {
protected:
    void SetUp() override {
        // The child is a separate process, so it gets the tunnel's certificate as a file that it
        // can load by path.
        caFile = temp.file(QStringLiteral("ca.pem"));
        test::writeFile(caFile, tunnel.clientConfiguration().caCertificates().value(0).toPem());
    }

    // Runs one child submit; kills it after `killAfter` unless it ends first.
    // Returns its output.
    QByteArray runChild(const QString& localID, std::optional<std::chrono::milliseconds> killAfter) {
        const CloudVoiceIdentity id = client().identity();
        QProcess child;
        child.setProgram(QStringLiteral(CLOUD_RECORD_SUBMIT_CHILD));
        child.setArguments({temp.path(), id.apiBase(), id.bundleID(), id.tenantID(), id.userID(), localID,
                            test::voice::accountToken, QString::number(tunnel.serverPort()), caFile});
        child.start();
        EXPECT_TRUE(child.waitForStarted(5'000));
        QElapsedTimer clock;
        clock.start();
        // The parent's event loop runs the tunnel, so it waits by polling events.
        const auto limit = killAfter.value_or(std::chrono::milliseconds(120'000));
        // The extra second lets the clock test inside the condition end the wait first. Without
        // `killAfter` the limit is 120 s, and a child still running then is killed too.
        test::waitUntil([&] { return child.state() == QProcess::NotRunning || clock.elapsed() >= limit.count(); },
                        limit + std::chrono::seconds(1));
        if (child.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            // SIGKILL leaves the child no chance to clean up. Its end must be seen before
            // returning, or the caller could open the journal while the child still holds the
            // lock.
            test::waitUntil([&] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(10));
        }
        return child.readAllStandardOutput();
    }

    // Compares whole log entries, so a path that merely begins with `path` is not counted.
    std::size_t puts(const std::string& path) const {
        const auto log = requestLog("/voice/v1/");
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), "PUT " + path));
    }

    test::TempFolder temp;
    QString caFile;
};

TEST_F(CloudRecordCrash, aSubmitKilledAtRandomMomentsFinishesWithEveryPartStoredOnce) {
    // Printed and traced so that the delays of a failed run can be drawn again from the same seed.
    const quint32 seed = QRandomGenerator::global()->generate();
    std::printf("crash trial seed %u\n", seed);
    QRandomGenerator random(seed);
    SCOPED_TRACE(seed);

    QString localID;
    QByteArray pcm = test::patternPCM(48'000'002);
    {
        // The block ends the parent's ownership; a journal still held here would lock out the
        // first child.
        auto journal = CloudRecordJournal::create(temp.path(), client().identity(), QStringLiteral("en"), QString());
        localID = journal->localID();
        runTask(CloudRecordTransfer(journal, client()).admit());
        capture(*journal, pcm);
    }

    qint64 revision = 0;
    // A whole submit takes a few seconds here; the kills land within it.
    for (int trial = 0; trial < 8; ++trial) {
        const auto delay = std::chrono::milliseconds(random.bounded(20, 2'500));
        SCOPED_TRACE(trial);
        const QByteArray output = runChild(localID, delay);
        // The lock died with the child; the journal opens and only moved on.
        const auto journal = CloudRecordJournal::open(temp.path(), client().identity(), localID);
        const CloudRecordManifest manifest = runTask(journal->snapshot());
        // Equal is allowed: a kill may land before the child has written a new revision.
        EXPECT_GE(manifest.revision, revision);
        revision = manifest.revision;
        std::printf("trial %d: killed after %lld ms at revision %lld, %lld parts verified%s\n", trial,
                    static_cast<long long>(delay.count()), static_cast<long long>(revision),
                    static_cast<long long>(manifest.verifiedSourceIDs.size()), output.contains("done") ? " (finished)" : "");
    }

    EXPECT_TRUE(runChild(localID, std::nullopt).contains("done"));
    const auto journal = CloudRecordJournal::open(temp.path(), client().identity(), localID);
    const CloudRecordManifest manifest = runTask(journal->snapshot());
    ASSERT_TRUE(manifest.seal);
    EXPECT_EQ(manifest.seal->parts.size(), 3u);
    EXPECT_EQ(manifest.verifiedSourceIDs.size(), 3);
    EXPECT_TRUE(manifest.closeInputRequested && manifest.inputClosed);
    EXPECT_EQ(routes.sessionCount(), 1u);
    for (const CloudRecordPart& part : manifest.seal->parts) {
        const std::string path = routes.objectPath(manifest.sessionID->toStdString(), part.manifest.sourceId.toStdString());
        // One logged PUT over all nine runs: a part stored before a kill must not be sent again by
        // a later child.
        EXPECT_EQ(puts(path), 1u);
        const auto stored = routes.storedObject(path);
        ASSERT_TRUE(stored);
        // The stored object is a WAV, so its 44 header bytes are skipped before comparing with the
        // half-open range from startByte to endByte.
        EXPECT_TRUE(QByteArray::fromStdString(*stored).sliced(44) == pcm.sliced(part.startByte, part.endByte - part.startByte));
    }
}

} // namespace
} // namespace vellora
