/*
 * Tests the diagnostic store against two metrics services: a fake one whose reports the test makes
 * up, and the local one, which turns a real crash or a blocked event loop into a report. Reports
 * reach the store through the delivery callback given at subscription, through the list of past
 * payloads, or by a direct call of didReceive. Tests share a fixture with a temporary folder and a
 * recording journal, so results are checked both as files and as logged lines. Except where the
 * test is about having no folder, start comes first, because it names the folder that reports go
 * to.
 */
#include "RecordingLogSink.h"
#include "TestSupport.h"

#include "VelloraDiagnostics/DiagnosticMetrics.h"
#include "VelloraDiagnostics/LocalMetricsService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace vellora {
namespace {

// Keeps the delivery callback where a test can reach it, so that the test decides when reports
// arrive and on which thread.
class FakeMetricsService final : public MetricsService {
public:
    explicit FakeMetricsService(std::vector<MetricPayload> past = {}) : m_past(std::move(past)) {}
    void subscribe(Delivery delivery, const QString&) override {
        ++subscriptions;
        // The parameter hides the member of the same name, so the assignment needs this.
        this->delivery = std::move(delivery);
    }
    // The exchange leaves an empty vector behind, so the list is handed over once and a second
    // call gives nothing.
    std::vector<MetricPayload> pastPayloads() override { return std::exchange(m_past, {}); }

    int subscriptions = 0;
    // Empty until subscribe has run, which is why the first test asserts it before calling it.
    Delivery delivery;

private:
    std::vector<MetricPayload> m_past;
};

// The tag goes into the JSON unescaped, so it must hold no quote or backslash. report(1, 0, "a")
// gives {"tag":"a"} with one crash and no hang.
MetricPayload report(int crashes, int hangs, const QByteArray& tag = "r") {
    return {"{\"tag\":\"" + tag + "\"}", crashes, hangs};
}

QStringList names(const QStringList& paths) {
    QStringList result;
    for (const QString& path : paths) result.append(QFileInfo(path).fileName());
    return result;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The file is closed,
// and so written out, when it goes out of scope.
void touch(const QString& path, const QByteArray& content = "{}") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Entries come in the order they were logged. Reading them flushes the file log first, so a line
// logged just before this call is included.
QStringList journalTexts(const test::RecordingLogSink& sink) {
    QStringList texts;
    for (const auto& entry : sink.entries()) texts.append(entry.text);
    return texts;
}

class Metrics : public ::testing::Test {
protected:
    QString folder() const { return temp.file(QStringLiteral("MetricKit")); }

    test::TempFolder temp;
    // Declared after the folder and so destroyed before it; a store made inside a test body is
    // gone before either.
    test::ScopedRecordingSink journal;
};

TEST_F(Metrics, storesEachReportOfADeliveryUnderItsOwnName) {
    auto service = std::make_unique<FakeMetricsService>();
    // Taken before the move empties the unique_ptr; it can be used as long as the store keeps the
    // service.
    FakeMetricsService* fake = service.get();
    DiagnosticMetrics metrics(std::move(service));
    metrics.start(folder());
    ASSERT_TRUE(fake->delivery);
    // The counts add up to 3 crashes and 1 hang, as the journal line below expects. The third
    // report counts nothing and is stored all the same.
    fake->delivery({report(1, 0, "a"), report(2, 1, "b"), report(0, 0, "c")});

    const QStringList files = metrics.payloads();
    ASSERT_EQ(files.size(), 3);
    // The captured digit is the number that tells apart reports of one delivery. Three different
    // values in the set show that none was used twice, even when the time in the names is the same
    // to the second.
    const QRegularExpression pattern(QStringLiteral("^diagnostic-\\d{8}T\\d{6}-([0-2])-[0-9A-F]{8}\\.json$"));
    QSet<QString> indexes;
    for (const QString& name : names(files)) {
        const auto match = pattern.match(name);
        ASSERT_TRUE(match.hasMatch()) << name.toStdString();
        indexes.insert(match.captured(1));
        // The struct keyword is needed because a function named stat hides the type. The mode must
        // be 0600, so that only the owner can read or write a report.
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder() + QLatin1Char('/') + name).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(indexes.size(), 3);
    QFile first(files[0]);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.readAll().startsWith("{\"tag\":"));

    const QStringList texts = journalTexts(*journal.sink);
    EXPECT_TRUE(texts.contains(QStringLiteral("MetricKit subscriber registered; stored payloads=0")));
    // A missing line gives -1, which the assertion stops before the next line is looked up. The
    // totals must stand directly above the delivery line.
    const qsizetype summary = texts.indexOf(QStringLiteral("MetricKit diagnostics: crashes=3 hangs=1"));
    ASSERT_GE(summary, 0);
    EXPECT_EQ(texts.value(summary + 1), QStringLiteral("MetricKit delivered 3 diagnostic payload(s); stored=3"));
}

TEST_F(Metrics, skipsReportsOverFourMebibytes) {
    DiagnosticMetrics metrics(std::make_unique<FakeMetricsService>());
    metrics.start(folder());
    // The two sizes lie on either side of the limit: one byte more is left out, the exact maximum
    // is kept. Neither body is JSON, so storing does not depend on the content. The journal counts
    // both as delivered and one as stored.
    metrics.didReceive({{QByteArray(DiagnosticMetrics::maximumPayloadBytes + 1, 'x'), 1, 0},
                        {QByteArray(DiagnosticMetrics::maximumPayloadBytes, 'y'), 1, 0}});
    const QStringList files = metrics.payloads();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(files[0]).size(), DiagnosticMetrics::maximumPayloadBytes);
    EXPECT_TRUE(journalTexts(*journal.sink).contains(QStringLiteral("MetricKit delivered 2 diagnostic payload(s); stored=1")));
}

TEST_F(Metrics, prunesTheOldestNamesComparedAsText) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // As text, "-10-" comes before "-2-" because '1' is less than '2', so index 10 counts as older
    // than index 2 of the same second.
    touch(folder() + QStringLiteral("/diagnostic-20200101T000000-2-AAAAAAAA.json"));
    touch(folder() + QStringLiteral("/diagnostic-20200101T000000-10-BBBBBBBB.json"));
    // The index is padded to two digits, so 3 gives T000003 and these 17 names sort after both
    // names of 2020.
    for (int i = 0; i < 17; ++i)
        touch(folder() + QStringLiteral("/diagnostic-20210101T0000%1-0-CCCCCCCC.json").arg(i, 2, 10, QLatin1Char('0')));
    touch(folder() + QStringLiteral("/notes.txt"), "not a report");

    DiagnosticMetrics metrics(std::make_unique<FakeMetricsService>());
    metrics.start(folder());
    EXPECT_TRUE(journalTexts(*journal.sink).contains(QStringLiteral("MetricKit subscriber registered; stored payloads=19")));
    // The 19 files found at start and these 2 make 21, one over the 20 that are kept, so the first
    // name in text order goes. The next single report makes 21 again and removes the "-2-" file.
    // The text file is neither counted nor removed.
    metrics.didReceive({report(1, 0), report(0, 1)});
    QStringList left = names(metrics.payloads());
    ASSERT_EQ(left.size(), 20);
    EXPECT_FALSE(left.contains(QStringLiteral("diagnostic-20200101T000000-10-BBBBBBBB.json")));
    EXPECT_EQ(left.first(), QStringLiteral("diagnostic-20200101T000000-2-AAAAAAAA.json"));

    metrics.didReceive({report(1, 0)});
    left = names(metrics.payloads());
    ASSERT_EQ(left.size(), 20);
    EXPECT_FALSE(left.contains(QStringLiteral("diagnostic-20200101T000000-2-AAAAAAAA.json")));
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/notes.txt")));
}

TEST_F(Metrics, storesPastReportsOnceAtTheFirstStart) {
    auto service = std::make_unique<FakeMetricsService>(std::vector<MetricPayload>{report(1, 0), report(0, 1)});
    FakeMetricsService* fake = service.get();
    DiagnosticMetrics metrics(std::move(service));
    metrics.start(folder());
    EXPECT_EQ(metrics.payloads().size(), 2);
    EXPECT_TRUE(journalTexts(*journal.sink).contains(QStringLiteral("MetricKit delivered 2 diagnostic payload(s); stored=2")));

    const QString second = temp.file(QStringLiteral("Second"));
    // A second start changes the folder without subscribing again. The callback from the first
    // start must then store into the new folder, while the two files in the old one stay where
    // they are.
    metrics.start(second);
    EXPECT_EQ(fake->subscriptions, 1);
    EXPECT_EQ(metrics.payloadDirectory(), QDir::cleanPath(second));
    EXPECT_TRUE(metrics.payloads().isEmpty());
    fake->delivery({report(1, 0)});
    EXPECT_EQ(metrics.payloads().size(), 1);
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 2);
}

TEST_F(Metrics, anEmptyPastListStoresAndLogsNoDelivery) {
    DiagnosticMetrics metrics(std::make_unique<FakeMetricsService>());
    metrics.start(folder());
    EXPECT_TRUE(metrics.payloads().isEmpty());
    const QStringList texts = journalTexts(*journal.sink);
    EXPECT_TRUE(texts.contains(QStringLiteral("MetricKit subscriber registered; stored payloads=0")));
    // The lines are joined so that the search finds the phrase inside any line, whatever its
    // counts; contains on the list would match whole lines only.
    EXPECT_FALSE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("MetricKit delivered")));
}

TEST_F(Metrics, noFolderMeansNoPayloads) {
    DiagnosticMetrics metrics(std::make_unique<FakeMetricsService>());
    EXPECT_FALSE(metrics.payloadDirectory().has_value());
    EXPECT_TRUE(metrics.payloads().isEmpty());
    // Without a folder the report is dropped quietly: the call must not fail, and nothing turns up
    // afterwards.
    metrics.didReceive({report(1, 0)});
    EXPECT_TRUE(metrics.payloads().isEmpty());
}

// Touches a page that may not be read or written: a real fault, which the
// handler returns from so that the faulting instruction runs again.
void faultOnAProtectedPage() {
    // PROT_NONE maps the page but forbids access, so the write raises SIGSEGV. The volatile target
    // keeps the compiler from leaving the write out.
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

struct CrashCase : test::NamedCase {
    void (*die)();
};

// Metrics is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second test base.
class ChildCrash : public Metrics, public ::testing::WithParamInterface<CrashCase> {};

// The child installs the crash handler and dies; the parent's next start
// finds the report.
TEST_P(ChildCrash, reachesTheStoreAtTheNextStart) {
    // The fast style forks and runs the statement at once, so the child writes into this fixture's
    // folder. The threadsafe style would start the program again and build another fixture.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString metricKit = folder();
    // The child must end by the signal itself, so a handler that exits normally would fail here.
    // The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(
        {
            LocalMetricsService service(LocalMetricsService::Options{std::nullopt});
            service.subscribe({}, metricKit);
            GetParam().die();
        },
        ::testing::KilledBySignal(SIGSEGV), "");

    DiagnosticMetrics metrics(std::make_unique<LocalMetricsService>(LocalMetricsService::Options{std::nullopt}));
    metrics.start(metricKit);
    const QStringList files = metrics.payloads();
    ASSERT_EQ(files.size(), 1);
    QFile file(files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonObject body = QJsonDocument::fromJson(file.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject crash = body.value(QStringLiteral("crashDiagnostics")).toArray().at(0).toObject();
    const QJsonObject meta = crash.value(QStringLiteral("diagnosticMetaData")).toObject();
    EXPECT_EQ(meta.value(QStringLiteral("signal")).toInt(), SIGSEGV);
    EXPECT_EQ(meta.value(QStringLiteral("signalName")).toString(), QStringLiteral("SIGSEGV"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(body.value(QStringLiteral("timeStampEnd")).toString())
                    .hasMatch());
    // The report has left the pending folder, so a later start cannot find it there a second time.
    EXPECT_TRUE(QDir(metricKit + QStringLiteral("/pending")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(journalTexts(*journal.sink).contains(QStringLiteral("MetricKit delivered 1 diagnostic payload(s); stored=1")));
}

// A raised signal has no faulting instruction to run again, while the memory fault does, so the
// two cases end the process by different paths.
INSTANTIATE_TEST_SUITE_P(Metrics, ChildCrash,
                         ::testing::Values(CrashCase{"sentSignal", [] { std::raise(SIGSEGV); }},
                                           CrashCase{"memoryFault", faultOnAProtectedPage}),
                         test::caseName);

TEST_F(Metrics, aBlockedMainThreadIsRecordedAsAHang) {
    LocalMetricsService service(LocalMetricsService::Options{std::chrono::milliseconds(150)});
    service.subscribe({}, folder());
    // Four times the 150 ms limit, yet the whole pause must count as one hang and not as several.
    QThread::msleep(600); // the event loop does not run meanwhile
    std::vector<MetricPayload> past;
    // Payloads are collected across the polls because reading takes them out of the service; the
    // last check relies on that and expects an empty list.
    ASSERT_TRUE(test::waitUntil([&] {
        for (MetricPayload& payload : service.pastPayloads()) past.push_back(std::move(payload));
        return !past.empty();
    }));
    ASSERT_EQ(past.size(), 1u);
    EXPECT_EQ(past[0].hangCount, 1);
    EXPECT_EQ(past[0].crashCount, 0);
    const QJsonObject hang = QJsonDocument::fromJson(past[0].json)
                                 .object()
                                 .value(QStringLiteral("hangDiagnostics"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("diagnosticMetaData"))
                                 .toObject();
    EXPECT_GE(hang.value(QStringLiteral("hangDurationMs")).toInteger(), 150);

    // A responsive loop records nothing more.
    test::expectNothingFor(std::chrono::milliseconds(400));
    EXPECT_TRUE(service.pastPayloads().empty());
}

} // namespace
} // namespace vellora
