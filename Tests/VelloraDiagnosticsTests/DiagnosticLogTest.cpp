/*
 * Sends messages through DiagnosticLog and checks both ends of the path: the sink that stands in
 * for the journal and the shared file log. The fixture restarts the shared log in a fresh folder
 * and records what the journal sink receives, so a test logs, flushes the file log and then
 * compares the two. The shared log, the installed sink and the Qt message handler belong to the
 * whole process, so a test that replaces the sink or handler itself has to put things back before
 * it ends.
 */
#include "RecordingLogSink.h"
#include "TestSupport.h"

#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraDiagnostics/QtMessageRouting.h"
#include "VelloraDiagnostics/UnifiedLog.h"
#include "VelloraPlatform/PlatformLog.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/SerialQueue.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <syslog.h>

namespace vellora {
namespace {

QString readLog(const test::TempFolder& folder) {
    QFile file(folder.file(QStringLiteral("diagnostics.log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The part may be longer than one UTF-16 unit, such as a letter with its combining mark, which
// QString's fill constructor can't repeat.
QString repeated(const QString& part, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// The shared file log, started in a fresh folder for this test.
class DiagnosticLogSinks : public ::testing::Test {
protected:
    // Calling start() again moves the one shared log to this test's folder.
    void SetUp() override { DiagnosticFileLog::shared().start(folder.path()); }

    test::TempFolder folder;
    test::ScopedRecordingSink journal;
};

TEST_F(DiagnosticLogSinks, longLineReachesBothSinksCutTo1000Characters) {
    const DiagnosticLog log(DiagnosticCategory::talkAudio);
    log.notice(DiagnosticMessage::make("x", Public(QStringLiteral("y"))));
    // Literal parts are never cut, but the whole line is: 1 + 1,200 clusters
    // of two scalars each, appended as public values.
    DiagnosticMessage::StringInterpolation builder(1, 1200);
    builder.appendLiteral("L");
    // Each pair is a value of its own, because a single public value would already be cut to 240
    // scalars and the limit for the whole line would not be reached.
    for (int i = 0; i < 1200; ++i) builder.appendPublic(QStringLiteral("e\u0301"));
    log.fault(DiagnosticMessage(std::move(builder)));
    // The limit counts clusters, not UTF-16 units: the L and 999 pairs make 1,000 characters but
    // 1,999 units. Cutting by units would keep only about half of the pairs.
    const QString expectedCut = QStringLiteral("L") + repeated(QStringLiteral("e\u0301"), 999);
    DiagnosticFileLog::shared().flush();

    const auto entries = journal.sink->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, QStringLiteral("xy"));
    EXPECT_EQ(entries[0].level, DiagnosticLevel::notice);
    EXPECT_EQ(entries[0].category, DiagnosticCategory::talkAudio);
    EXPECT_EQ(entries[1].level, DiagnosticLevel::fault);
    EXPECT_EQ(entries[1].text.size(), expectedCut.size());
    EXPECT_EQ(entries[1].text, expectedCut);
    EXPECT_TRUE(readLog(folder).contains(QStringLiteral(" fault [talk-audio] ") + expectedCut + QStringLiteral("\n")));
}

// Support and Platform sit below the diagnostics log and log through Qt.
TEST_F(DiagnosticLogSinks, qtMessagesOfTheLowerModulesReachTheDiagnosticsLog) {
    const QtMessageHandler previous = installQtMessageRouting();
    {
        // The queue lives only in this block, and the test counts on the posted work having run
        // and logged its error by the end of it, so that entry comes before the warning below.
        SerialQueue queue(QStringLiteral("routing-test"));
        queue.post([] { throw std::runtime_error("private words"); });
    }
    qCWarning(platformLog, "line\nbreak");
    // The previous handler goes back in before the checks, so a failed assertion can't leave the
    // routing installed for later tests.
    qInstallMessageHandler(previous);
    DiagnosticFileLog::shared().flush();

    const auto entries = journal.sink->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].category, DiagnosticCategory::app);
    EXPECT_EQ(entries[0].level, DiagnosticLevel::error);
    EXPECT_TRUE(entries[0].text.startsWith(QStringLiteral("vellora.support: Work on queue routing-test threw ")))
        << entries[0].text.toStdString();
    // The exception's own text may hold private data, so it must not show up in the line.
    EXPECT_FALSE(entries[0].text.contains(QStringLiteral("private words")));
    // A Qt warning arrives as a notice, and its line break becomes a blank so that the entry stays
    // on one line.
    EXPECT_EQ(entries[1].level, DiagnosticLevel::notice);
    EXPECT_EQ(entries[1].text, QStringLiteral("vellora.platform: line break"));
    EXPECT_TRUE(readLog(folder).contains(QStringLiteral(" notice [app] vellora.platform: line break\n")));
}

TEST_F(DiagnosticLogSinks, debugLinesReachTheJournalButNeverTheFile) {
    const DiagnosticLog log(DiagnosticCategory::vad);
    log.debug("frame energy=", Public(0.5));
    log.info("speech started");
    DiagnosticFileLog::shared().flush();

    const auto entries = journal.sink->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, DiagnosticLevel::debug);
    EXPECT_EQ(entries[0].text, QStringLiteral("frame energy=0.500"));
    const QString file = readLog(folder);
    EXPECT_FALSE(file.contains(QStringLiteral("frame energy")));
    EXPECT_TRUE(file.contains(QStringLiteral(" info [vad] speech started\n")));
}

TEST_F(DiagnosticLogSinks, linesFromOneThreadKeepTheirOrder) {
    const DiagnosticLog log(DiagnosticCategory::storage);
    for (int i = 0; i < 200; ++i) log.info("n=", Public(i));
    DiagnosticFileLog::shared().flush();
    const QStringList lines = readLog(folder).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 200);
    // Counting back from the end leaves out whatever stands in the file before these 200 lines.
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(lines[lines.size() - 200 + i].endsWith(QStringLiteral("n=") + QString::number(i)));
}

QCoro::Task<int> answerLater() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return 7;
}

QCoro::Task<> failLater() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw FileError(QStringLiteral("Input/output error."), EIO);
}

// Log calls with literal parts inside a coroutine body, before, across and
// after suspensions: this has to compile with GCC 12 and keep every part.
QCoro::Task<> logAcrossSuspensions(const DiagnosticLog& log, QString name) {
    log.info("started: name=", Public(name));
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    // The inner co_await suspends in the middle of the argument list, so the literal parts around
    // it have to survive until the message is built.
    log.notice("answer=", Public(co_await answerLater()), " ms");
    log.notice("plain literal");
    try {
        co_await failLater();
    } catch (const std::exception& error) {
        // The same name is passed hashed and private here, and public in the first line, so the
        // expected lines show all three treatments of one text. The error is rendered without its
        // description: only its type, domain and code 5 for EIO appear.
        log.error("failed: ", ErrorValue(error, false), " name=", Hashed(name), " token=", Private(name));
    }
}

TEST_F(DiagnosticLogSinks, logsFromInsideACoroutine) {
    const DiagnosticLog log(DiagnosticCategory::cloud);
    test::runTask(logAcrossSuspensions(log, QStringLiteral("x")));
    DiagnosticFileLog::shared().flush();
    const QStringList lines = readLog(folder).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" info [cloud] started: name=x")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" notice [cloud] answer=7 ms")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" notice [cloud] plain literal")));
    EXPECT_TRUE(lines[3].endsWith(
        QStringLiteral(" error [cloud] failed: vellora::FileError(posix:5) name=<hash:2d711642b726> token=<private>")))
        << lines[3].toStdString();
}

TEST(DiagnosticLog, aLevelTheJournalDisablesSkipsOnlyTheJournal) {
    class NoDebugSink final : public UnifiedLogSink {
    public:
        // Refusing debug here means write() must not be called for the debug line, so levels ends
        // up with the error alone.
        bool isEnabled(DiagnosticLevel level) const override { return level != DiagnosticLevel::debug; }
        void write(DiagnosticCategory, DiagnosticLevel level, const QString&) override { levels.push_back(level); }
        std::vector<DiagnosticLevel> levels;
    };
    test::TempFolder folder;
    DiagnosticFileLog::shared().start(folder.path());
    auto sink = std::make_shared<NoDebugSink>();
    DiagnosticLog::setUnifiedLogSink(sink);
    const DiagnosticLog log(DiagnosticCategory::speech);
    log.debug("skipped");
    log.error("kept=", Private(QStringLiteral("x")));
    DiagnosticFileLog::shared().flush();
    // The sink is set for the whole process, so it is taken out again before later tests log. The
    // local pointer keeps it alive for the check below.
    DiagnosticLog::setUnifiedLogSink(nullptr);
    EXPECT_EQ(sink->levels, std::vector<DiagnosticLevel>{DiagnosticLevel::error});
    EXPECT_TRUE(readLog(folder).endsWith(QStringLiteral(" error [speech] kept=<private>\n")));
}

TEST(DiagnosticLog, subsystemIsTheBundleIdentifier) {
    EXPECT_TRUE(DiagnosticLog::subsystem().startsWith(QStringLiteral("com.dunmere.vellora")));
    // Equal addresses show that both calls return a reference to the same string and don't build a
    // new one each time.
    EXPECT_EQ(&DiagnosticLog::subsystem(), &DiagnosticLog::subsystem());
}

TEST(DiagnosticLog, millisecondsDropTheRemainder) {
    // This start lies 2,999.999 ms back. Dropping the remainder gives 2999, or 3000 once another
    // microsecond has passed, and the upper bound leaves about 100 ms for a slow machine.
    const auto since = std::chrono::steady_clock::now() - std::chrono::microseconds(2'999'999);
    const std::uint64_t elapsed = DiagnosticLog::milliseconds(since);
    EXPECT_GE(elapsed, 2999u);
    EXPECT_LT(elapsed, 3100u);
}

// Each level has a syslog priority of its own, and fault maps to LOG_CRIT, one step above LOG_ERR.
TEST(JournalLogSink, prioritiesFollowTheLevels) {
    EXPECT_EQ(JournalLogSink::priority(DiagnosticLevel::debug), LOG_DEBUG);
    EXPECT_EQ(JournalLogSink::priority(DiagnosticLevel::info), LOG_INFO);
    EXPECT_EQ(JournalLogSink::priority(DiagnosticLevel::notice), LOG_NOTICE);
    EXPECT_EQ(JournalLogSink::priority(DiagnosticLevel::error), LOG_ERR);
    EXPECT_EQ(JournalLogSink::priority(DiagnosticLevel::fault), LOG_CRIT);
}

} // namespace
} // namespace vellora
