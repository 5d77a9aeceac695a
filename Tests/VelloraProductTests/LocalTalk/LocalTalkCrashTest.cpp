#include "LocalTalkTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <random>

namespace vellora::test {
namespace {

using Phase = LocalTalkCoordinator::Phase;

constexpr int spokenTurns = 6;

// What a child printed before it died.
struct ChildReport {
    QString sessionID;
    QString epochID;
    QStringList turnIDs;
    qint64 committedBytes = 0;
    bool stopped = false;
};

ChildReport reportOf(const QByteArray& output) {
    ChildReport report;
    for (const QByteArray& raw : output.split('\n')) {
        const QStringList words = QString::fromUtf8(raw).split(QLatin1Char(' '));
        if (words.value(0) == QStringLiteral("session")) report.sessionID = words.value(1);
        if (words.value(0) == QStringLiteral("epoch")) report.epochID = words.value(1);
        if (words.value(0) == QStringLiteral("turn") && words.size() == 3) {
            report.turnIDs.append(words[1]);
            report.committedBytes = words[2].toLongLong();
        }
        if (words.value(0) == QStringLiteral("stopped")) report.stopped = true;
    }
    return report;
}

// One child per library: a conversation finished in a separate process,
// killed at a random point; then this process checks and recovers it.
class LocalTalkCrashTrial : public LocalTalkFixture {
protected:
    // Runs a child on a fresh library and kills it `killAfterMs` after its
    // start, or after it began its stop when `fromStop`, unless it ended
    // first. Returns what it printed; `timing` receives when the stop began
    // and when the child ended.
    ChildReport runChild(std::optional<int> killAfterMs, bool fromStop = false, std::pair<qint64, qint64>* timing = nullptr) {
        notes();    // makes the private folders
        TearDown(); // and lets the library go before the child opens it
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray output;
        qint64 stoppingAt = -1;
        QElapsedTimer clock;
        clock.start();
        child.start(QStringLiteral(LOCAL_TALK_CRASH_CHILD), {libraryFolder(), QString::number(spokenTurns)});
        EXPECT_TRUE(child.waitForStarted());
        const auto read = [&] {
            output += child.readAllStandardOutput();
            if (stoppingAt < 0 && output.contains("stopping\n")) stoppingAt = clock.elapsed();
        };
        const auto due = [&] {
            if (!killAfterMs) return false;
            if (!fromStop) return clock.elapsed() >= *killAfterMs;
            return stoppingAt >= 0 && clock.elapsed() >= stoppingAt + *killAfterMs;
        };
        waitUntil(
            [&] {
                read();
                return child.state() != QProcess::Running || due();
            },
            std::chrono::seconds(60));
        if (child.state() == QProcess::Running) child.kill();
        if (child.state() != QProcess::NotRunning) {
            EXPECT_TRUE(child.waitForFinished(60'000));
        }
        read();
        if (timing) *timing = {stoppingAt, clock.elapsed()};
        return reportOf(output);
    }

    void checkAndRecover(const ChildReport& report) {
        // The library is sound (opened again first, as the application would).
        {
            store().open();
            sqlite3_stmt* check = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(StoreProbe::connection(store()), "PRAGMA integrity_check", -1, &check, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
            sqlite3_finalize(check);
        }
        if (report.sessionID.isEmpty()) return;
        const QString sessionID = report.sessionID;

        // No stored checkpoint is ahead of its journal, whose audio is all there.
        const std::vector<VoiceTalkEpoch> epochs = store().talkEpochs(sessionID, -1, 100);
        for (const VoiceTalkEpoch& epoch : epochs) {
            if (!epoch.checkpoint) continue;
            const QString folder = LocalTalkRecovery::sourceDirectory(store().directory(), sessionID, epoch.id);
            const CaptureAudioCheckpoint journal = CaptureAudioJournal::readCheckpoint(folder, QUuid::fromString(epoch.id), true);
            EXPECT_GE(journal.bytes, epoch.checkpoint->bytes) << "a stored checkpoint is ahead of its journal";
        }
        QByteArray audio;
        if (!report.epochID.isEmpty()) {
            audio = readAll(LocalTalkRecovery::sourceDirectory(store().directory(), sessionID, report.epochID)
                            + QStringLiteral("/source.pcm"));
            ASSERT_GE(audio.size(), report.committedBytes);
            EXPECT_TRUE(QByteArrayView(audio).first(report.committedBytes) == talkToneFrames(report.committedBytes / 2))
                << "committed audio changed";
        }

        // Recovery in this fresh process.
        rig->transcriber = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("recovered"); };
        runTask(talk().select(store().voiceSession(sessionID)));
        ASSERT_NE(talk().phase(), Phase::ready);
        runTask(talk().recoverSavedSource(), std::chrono::seconds(60));
        const bool allFinal = std::all_of(talk().turns().begin(), talk().turns().end(),
                                          [](const VoiceTalkTurn& turn) { return turn.state == VoiceTalkTurnState::finalized; });
        EXPECT_EQ(talk().phase(), allFinal ? Phase::paused : Phase::failed) << talk().status().toStdString();
        EXPECT_FALSE(talk().hasActiveWork());
        for (const QString& id : report.turnIDs) {
            EXPECT_TRUE(std::any_of(talk().turns().begin(), talk().turns().end(), [&](const VoiceTalkTurn& turn) {
                return turn.id == id;
            })) << "a saved turn is gone";
        }
        if (!report.epochID.isEmpty()) {
            const QByteArray after = readAll(LocalTalkRecovery::sourceDirectory(store().directory(), sessionID, report.epochID)
                                             + QStringLiteral("/source.pcm"));
            EXPECT_TRUE(after == audio) << "recovery changed saved audio";
        }
    }

    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(LocalTalkCrashTrial, aChildKilledAnywhereInAFinishLeavesASoundRecoverableConversation) {
    // One undisturbed run: the conversation finishes paused, and shows how
    // long a run takes here.
    std::pair<qint64, qint64> timing;
    const ChildReport complete = runChild(std::nullopt, false, &timing);
    ASSERT_TRUE(complete.stopped);
    ASSERT_EQ(complete.turnIDs.size(), spokenTurns);
    ASSERT_GE(timing.first, 0);
    checkAndRecover(complete);
    EXPECT_EQ(talk().phase(), Phase::paused);

    // Half the kills land anywhere in the run, half within the finish.
    const quint32 seed = trialSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> anywhere(0, static_cast<int>(std::max<qint64>(timing.second, 50)));
    std::uniform_int_distribution<int> inFinish(0, static_cast<int>(std::max<qint64>(timing.second - timing.first, 20)));
    for (int trial = 0; trial < 16 && !HasFailure(); ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " seed " << seed);
        TearDown();
        dataRoot = QStringLiteral("Data") + QString::number(trial);
        const bool fromStop = trial % 2 == 1;
        const int delay = fromStop ? inFinish(random) : anywhere(random);
        SCOPED_TRACE(::testing::Message() << "killed " << delay << " ms after " << (fromStop ? "the stop" : "the start"));
        checkAndRecover(runChild(delay, fromStop));
    }
}

} // namespace
} // namespace vellora::test
