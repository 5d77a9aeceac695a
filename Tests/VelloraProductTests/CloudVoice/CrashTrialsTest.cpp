/*
 * Kills a child process in the middle of a session and checks that the ledger on disk still
 * accounts for whatever the fake service has open. Each moment runs four trials, each with a fresh
 * fake, folder and random delay. A second child then sweeps the same folder against the same
 * address, and its printed count has to match the records found after the kill. The ledger is
 * therefore read between the two children, because the sweep empties it.
 */
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"

#include "FakeRealtimeRoutes.h"
#include "FakeService.h"
#include "TestCases.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Ledger = CloudVoiceOpenSessions;

const QString sessionID = QString::fromLatin1(FakeRealtimeRoutes::sessionID);

// Where in the child's session the kill lands (after a random delay).
enum class Moment { early, holdingTheAnswer, live, holdingTheClose };

struct CrashCase : NamedCase {
    Moment moment;
};

class CloudVoiceCrash : public ::testing::TestWithParam<CrashCase> {};

// Reading drains the process's buffer, so the text is gathered in `seen` across calls. A "live"
// line that arrives in two pieces is still found.
QString childOutput(QProcess& child, QString& seen) {
    seen += QString::fromUtf8(child.readAllStandardOutput());
    return seen;
}

// A child runs a session against the fake here and is SIGKILLed; whatever the
// fake opened is then in the ledger the next process reads, and that
// process's closes leave nothing open, each record closed once.
TEST_P(CloudVoiceCrash, AKilledSessionStaysRecordedAndTheRelaunchClosesItOnce) {
    // Created outside the loop, so the four trials draw successive delays from one seeded
    // sequence.
    std::mt19937 random(trialSeed());
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        FakeService fake;
        FakeRealtimeRoutes routes{fake, "realtime-token"};
        TempFolder folder;
        const QString directory = folder.file(u"CloudVoice"_s);
        const QString base = fake.baseUrl().toString();
        // Holds are set before the child starts, so its request cannot slip past them.
        if (GetParam().moment == Moment::holdingTheAnswer) routes.hold("/transcription-session", true);
        if (GetParam().moment == Moment::holdingTheClose) routes.hold("/close", true);

        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QString::fromUtf8(CLOUD_VOICE_CRASH_CHILD), {u"run"_s, base, directory});
        ASSERT_TRUE(child.waitForStarted(10'000));
        QString seen;
        switch (GetParam().moment) {
        case Moment::early:
            break;
        case Moment::holdingTheAnswer:
            ASSERT_TRUE(waitUntil([&] { return routes.heldRequests("/transcription-session") == 1; }, std::chrono::seconds(20)));
            break;
        case Moment::live:
            ASSERT_TRUE(waitUntil([&] { return childOutput(child, seen).contains(u"live\n"_s); }, std::chrono::seconds(20)))
                << seen.toStdString() << child.readAllStandardError().toStdString();
            break;
        case Moment::holdingTheClose:
            ASSERT_TRUE(waitUntil([&] { return routes.heldRequests("/close") == 1; }, std::chrono::seconds(30)));
            break;
        }
        runEventsFor(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 250)(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10'000));
        // Lifted only once the child is gone, so it can never act on the answer. The relaunch
        // needs "/close" to be free again.
        routes.hold("/transcription-session", false);
        routes.hold("/close", false);
        // A request the child sent in full before it died is still handled.
        expectNothingFor(std::chrono::milliseconds(300));

        const Ledger next(directory);
        const auto entries = next.entries();
        const auto openings = next.openings();
        // An early kill can land before or after the opening is written, so no count is fixed for
        // it. At the other moments there is exactly one record. While the close is held, the fake
        // has nothing open any more, but the child never saw the answer, so its record remains:
        // one record, zero open operations.
        if (GetParam().moment != Moment::early) {
            EXPECT_EQ(entries.size() + openings.size(), 1u) << "the session or its opening";
            EXPECT_EQ(routes.openOperations().size(), GetParam().moment == Moment::holdingTheClose ? 0u : 1u);
        }
        // An open operation is covered either by a session entry seen within the last 15 seconds
        // or by an opening saved under that operation's ID.
        for (const std::string& operation : routes.openOperations()) {
            const auto entry = next.entry(sessionID);
            const bool recent = entry && entry->lastSeenAt.secsTo(QDateTime::currentDateTimeUtc()) <= 15;
            EXPECT_TRUE(recent || next.opening(QString::fromStdString(operation)))
                << "the fake opened operation " << operation << " that the ledger does not hold";
        }

        QProcess relaunch;
        relaunch.start(QString::fromUtf8(CLOUD_VOICE_CRASH_CHILD), {u"sweep"_s, base, directory});
        ASSERT_TRUE(relaunch.waitForFinished(30'000));
        const QString said = QString::fromUtf8(relaunch.readAllStandardOutput());
        EXPECT_EQ(relaunch.exitCode(), 0) << said.toStdString() << relaunch.readAllStandardError().toStdString();
        // The counts were taken before the relaunch. One opening and no entry must give "closed
        // 1"; a kill before anything was written gives "closed 0".
        EXPECT_EQ(said.trimmed(), u"closed %1"_s.arg(entries.size() + openings.size())) << "each record closed once";
        EXPECT_TRUE(routes.openOperations().empty()) << "a session is still open on the fake";
        // `next` was built before the relaunch, so these checks rely on the ledger reading its
        // files again at each call.
        EXPECT_TRUE(next.entries().empty());
        EXPECT_TRUE(next.openings().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, CloudVoiceCrash,
                         ::testing::Values(CrashCase{{"Early"}, Moment::early},
                                           CrashCase{{"WhileTheFakeHoldsTheAnswer"}, Moment::holdingTheAnswer},
                                           CrashCase{{"Live"}, Moment::live},
                                           CrashCase{{"WhileTheFakeHoldsTheClose"}, Moment::holdingTheClose}),
                         caseName);

} // namespace
} // namespace vellora::test
