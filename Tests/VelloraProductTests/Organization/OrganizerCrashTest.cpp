/*
 * Kills a separate process in the middle of a generation and checks that the job survives it in
 * the library. The child claims the job and signals through a marker file, the test kills it, and
 * a worker in this process then tries the same job before and after its lease has run out.
 */
#include "WorkerTestSupport.h"

#include <QFileInfo>
#include <QProcess>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

using Status = VoiceOrganizationJobStatus;

class OrganizerCrashTrial : public WorkerFixture {};

TEST_F(OrganizerCrashTrial, AChildKilledWhileItsGeneratorBlocksAppliesNothingAndTheJobRunsOnceLater) {
    enqueue();
    const QString ready = folder.file(u"generating"_s);
    QProcess child;
    child.start(QStringLiteral(ORGANIZER_CRASH_CHILD), {libraryFolder(), u"job-1"_s, ready});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(ready); }, std::chrono::seconds(20)));
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));
    // A crash exit proves that the kill ended the child, not one of its own return codes.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Nothing was applied; the job is still leased to the dead attempt.
    EXPECT_EQ(job().status, Status::running);
    EXPECT_EQ(job().attempt, 1);
    EXPECT_EQ(stored(target.id).revision, target.revision);
    EXPECT_EQ(countSql(u"SELECT COUNT(*) FROM voice_organization_batches"_s), 0);
    LocalOrganizationWorker worker(library(), answering(appendReply()), recordingGuard());
    // An empty result means the claim was refused, because the lease outlives its owner.
    EXPECT_FALSE(runTask(worker.run(u"job-1"_s)));

    // Once its lease has passed, a fresh worker completes it, once.
    ageLease(u"job-1"_s, 121);
    const auto done = runTask(worker.run(u"job-1"_s));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, Status::committed);
    EXPECT_EQ(done->attempt, 2);
    EXPECT_EQ(stored(target.id).revision, target.revision + 1);
    EXPECT_EQ(countSql(u"SELECT COUNT(*) FROM voice_organization_batches"_s), 1);
    EXPECT_FALSE(runTask(worker.run(u"job-1"_s)));
    // Three runs here called this process's generator once; the child's call happened in its own
    // memory.
    EXPECT_EQ(generated, 1);
}

} // namespace
