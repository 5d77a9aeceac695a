/*
 * Tests the diagnostic export from end to end: it writes archives into a temporary folder, reads
 * them back with libzip and compares the entries, the receipt and the journal. A fixture supplies
 * the log, metrics and crash report sources and redirects staging, so that each test changes only
 * the source it is about and can see whether staging files were left behind. Further tests call
 * the parts of the export directly: the choice of crash reports, the environment summary and the
 * size cap on journal lines. Several tests change state of the whole process, such as environment
 * variables or a resource limit, and put it back before they end.
 */
#include "RecordingLogSink.h"
#include "TestSupport.h"

#include "VelloraDiagnostics/DiagnosticExport.h"
#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/DiagnosticMetrics.h"
#include "VelloraDiagnostics/UnifiedLog.h"
#include "VelloraSupport/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

namespace vellora {
namespace {

// Offers no past payloads and drops the delivery callback, so the metrics hold only what a test
// hands to didReceive() itself.
class NoMetricsService final : public MetricsService {
public:
    void subscribe(Delivery, const QString&) override {}
    std::vector<MetricPayload> pastPayloads() override { return {}; }
};

// Entry names and contents of a ZIP file, read back with libzip.
std::map<QString, QByteArray> unzip(const QString& path) {
    std::map<QString, QByteArray> entries;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        ADD_FAILURE() << "not a ZIP file: " << error;
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &info) != 0) continue;
        QByteArray content;
        // Folder entries and empty files have size 0; they are kept with empty content, so folders
        // show up among the names too.
        if (info.size > 0) {
            zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            content.resize(qsizetype(info.size));
            zip_fread(file, content.data(), info.size);
            zip_fclose(file);
        }
        entries[QString::fromUtf8(info.name)] = content;
    }
    zip_close(archive);
    return entries;
}

QStringList names(const std::map<QString, QByteArray>& entries) {
    QStringList result;
    for (const auto& [name, content] : entries) result.append(name);
    return result;
}

// Replaces what is there and, if asked, sets the modification time. An ASSERT in a helper ends
// only the helper, so after a failure here the calling test still runs on.
void writeFile(const QString& path, const QByteArray& bytes, std::optional<QDateTime> modified = std::nullopt) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.flush(); // a later flush would move the modification time again
    if (modified) {
        ASSERT_TRUE(file.setFileTime(*modified, QFileDevice::FileModificationTime));
    }
}

// In alphabetical order, because QJsonObject::keys() returns its keys sorted and the two lists are
// compared as they stand. `diskFreeGB` is absent, since the summary may lack it.
const QStringList environmentKeys{QStringLiteral("activeProcessors"), QStringLiteral("build"),
                                  QStringLiteral("bundleIdentifier"), QStringLiteral("commit"),
                                  QStringLiteral("exportedAt"),       QStringLiteral("flavor"),
                                  QStringLiteral("hardwareModel"),    QStringLiteral("locale"),
                                  QStringLiteral("lowPowerMode"),     QStringLiteral("operatingSystem"),
                                  QStringLiteral("physicalMemoryGB"), QStringLiteral("thermalState"),
                                  QStringLiteral("uptimeSeconds"),    QStringLiteral("version")};

// `sources` points at the fixture's own log and metrics, so a test can fill those at any time
// before it calls exportTo().
class Export : public ::testing::Test {
protected:
    void SetUp() override {
        // Staging goes to a temporary folder of this test only.
        m_previousTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(temp.file(QStringLiteral("tmp"))));
        qputenv("TMPDIR", QFile::encodeName(temp.file(QStringLiteral("tmp"))));
        sources.fileLog = &fileLog;
        sources.metrics = &metrics;
        // The folder is only named here, not created, so tests that don't make it also cover an
        // export without a crash report folder.
        sources.crashReportFolder = temp.file(QStringLiteral("crash-reports"));
        sources.executableName = QStringLiteral("vellora");
        // An empty optional means there is no unified log, and the archive then gets no entry for
        // it.
        sources.unifiedLog = [] { return std::optional<QByteArray>(); };
    }
    void TearDown() override { qputenv("TMPDIR", m_previousTmp); }

    // Whatever an export leaves in the redirected TMPDIR; empty means that it removed its staging
    // folder.
    QStringList stagingLeftovers() const {
        return QDir(temp.file(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Stays the first member: `destination` is built from it, and members are destroyed in reverse
    // order, so the folder outlives the log and metrics that may write into it.
    test::TempFolder temp;
    test::ScopedRecordingSink journal;
    DiagnosticFileLog fileLog{false};
    DiagnosticMetrics metrics{std::make_unique<NoMetricsService>()};
    DiagnosticExport::Sources sources;
    QString destination = temp.file(QStringLiteral("Vellora Diagnostics.zip"));

private:
    QByteArray m_previousTmp;
};

TEST_F(Export, anEmptyExportHoldsOnlyTheEnvironment) {
    // An older file with wider permissions is already at the destination, so the test also shows
    // that it is replaced and that its mode 0644 does not carry over to the new archive.
    writeFile(destination, "an older archive");
    ::chmod(QFile::encodeName(destination).constData(), 0644);
    // The caller's "environment" section must lose to the one the export makes itself, while the
    // "app" section must be passed on.
    DiagnosticExport::Sections sections{
        {QStringLiteral("environment"), {{QStringLiteral("forged"), QStringLiteral("yes")}}},
        {QStringLiteral("app"), {{QStringLiteral("store"), QStringLiteral("Local/notes.sqlite3")}}}};

    const DiagnosticExport::Receipt receipt = DiagnosticExport::exportTo(destination, sections, sources);

    EXPECT_EQ(receipt.archive, destination);
    EXPECT_EQ(receipt.logFiles, 0);
    EXPECT_EQ(receipt.metricPayloads, 0);
    EXPECT_EQ(receipt.crashReports, 0);
    EXPECT_EQ(receipt.bytes, QFileInfo(destination).size());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto entries = unzip(destination);
    // Sources with nothing to give leave no trace: there are no empty folders for logs, metrics or
    // crash reports.
    EXPECT_EQ(names(entries),
              (QStringList{QStringLiteral("Vellora-Diagnostics/"), QStringLiteral("Vellora-Diagnostics/environment.json")}));
    const QByteArray json = entries.at(QStringLiteral("Vellora-Diagnostics/environment.json"));
    // Read from the raw bytes, because parsing would turn the escaped slash `\/` back into a plain
    // one.
    EXPECT_TRUE(json.contains("Local\\/notes.sqlite3"));
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(root.keys(), (QStringList{QStringLiteral("app"), QStringLiteral("environment")}));
    const QJsonObject environment = root.value(QStringLiteral("environment")).toObject();
    EXPECT_FALSE(environment.contains(QStringLiteral("forged")));
    QStringList keys = environment.keys();
    // Removed before the comparison because this key is optional; all the others must be there,
    // and nothing else.
    keys.removeAll(QStringLiteral("diskFreeGB"));
    EXPECT_EQ(keys, environmentKeys);
    EXPECT_TRUE(stagingLeftovers().isEmpty());
    // The journal may hold other entries as well, so any one with exactly this text is enough.
    bool logged = false;
    for (const auto& entry : journal.sink->entries())
        logged |=
            entry.text
            == QStringLiteral("Diagnostics exported: logs=0 metrickit=0 crashReports=0 bytes=") + QString::number(receipt.bytes);
    EXPECT_TRUE(logged);
}

TEST_F(Export, collectsLogsReportsAndTheUnifiedLog) {
    const QString logs = temp.file(QStringLiteral("Diagnostics/Logs"));
    ASSERT_TRUE(QDir().mkpath(logs));
    // Written before the log starts, so the export has two files to collect: this earlier one and
    // the current diagnostics.log.
    writeFile(logs + QStringLiteral("/diagnostics.1.log"), "older line\n");
    fileLog.start(logs);
    // Nothing in the test waits or flushes after this, so the line is found in the archive only if
    // the export gets pending log lines onto disk before it copies the file.
    fileLog.append(DiagnosticLevel::notice, DiagnosticCategory::app, QStringLiteral("just before the export"));

    metrics.start(temp.file(QStringLiteral("Diagnostics/MetricKit")));
    metrics.didReceive({{"{\"crashDiagnostics\":[{}]}", 1, 0}, {"{\"hangDiagnostics\":[{}]}", 0, 1}});

    ASSERT_TRUE(QDir().mkpath(sources.crashReportFolder));
    writeFile(sources.crashReportFolder + QStringLiteral("/vellora-2026-01-01.crash"), "report");
    sources.unifiedLog = [] { return std::optional<QByteArray>("2026-12-15T11:32:52.123Z [app] hello\n"); };

    const DiagnosticExport::Receipt receipt = DiagnosticExport::exportTo(destination, {}, sources);
    EXPECT_EQ(receipt.logFiles, 2);
    EXPECT_EQ(receipt.metricPayloads, 2);
    EXPECT_EQ(receipt.crashReports, 1);

    const auto entries = unzip(destination);
    QStringList entryNames = names(entries);
    // The names of the metric files are not fixed in full, so they are matched by prefix, counted
    // and taken out before the rest is compared exactly.
    const QStringList metricNames = entryNames.filter(QStringLiteral("Vellora-Diagnostics/metrickit/diagnostic-"));
    EXPECT_EQ(metricNames.size(), 2);
    for (const QString& name : metricNames) entryNames.removeAll(name);
    EXPECT_EQ(
        entryNames,
        (QStringList{QStringLiteral("Vellora-Diagnostics/"), QStringLiteral("Vellora-Diagnostics/crash-reports/"),
                     QStringLiteral("Vellora-Diagnostics/crash-reports/vellora-2026-01-01.crash"),
                     QStringLiteral("Vellora-Diagnostics/environment.json"), QStringLiteral("Vellora-Diagnostics/logs/"),
                     QStringLiteral("Vellora-Diagnostics/logs/diagnostics.1.log"),
                     QStringLiteral("Vellora-Diagnostics/logs/diagnostics.log"), QStringLiteral("Vellora-Diagnostics/metrickit/"),
                     QStringLiteral("Vellora-Diagnostics/unified-log-current-process.txt")}));
    // Only the end is compared, because the start of the line holds the time of writing.
    EXPECT_TRUE(entries.at(QStringLiteral("Vellora-Diagnostics/logs/diagnostics.log"))
                    .endsWith(" notice [app] just before the export\n"));
    EXPECT_EQ(entries.at(QStringLiteral("Vellora-Diagnostics/logs/diagnostics.1.log")), "older line\n");
    EXPECT_EQ(entries.at(QStringLiteral("Vellora-Diagnostics/unified-log-current-process.txt")),
              "2026-12-15T11:32:52.123Z [app] hello\n");
    EXPECT_EQ(entries.at(QStringLiteral("Vellora-Diagnostics/crash-reports/vellora-2026-01-01.crash")), "report");
}

// The parent folder of the destination doesn't exist, so writing there fails with ENOENT, which is
// the 2 in the logged text. The error must reach the caller and the journal, and staging must be
// gone in spite of the exception.
TEST_F(Export, aDestinationThatCannotBeWrittenFailsLoggedAndLeavesNoStaging) {
    const QString nowhere = temp.file(QStringLiteral("missing/archive.zip"));
    EXPECT_THROW(DiagnosticExport::exportTo(nowhere, {}, sources), FileError);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_TRUE(stagingLeftovers().isEmpty());
    bool logged = false;
    for (const auto& entry : journal.sink->entries())
        logged |= entry.level == DiagnosticLevel::error
                  && entry.text == QStringLiteral("Diagnostics export failed: vellora::FileError(posix:2)");
    EXPECT_TRUE(logged);
}

TEST_F(Export, aReportThatFailsToCopyIsLeftOutWhole) {
    ASSERT_TRUE(QDir().mkpath(sources.crashReportFolder));
    // At 64 KiB this report is four times the limit set below, so its copy breaks off, while the
    // small one fits.
    writeFile(sources.crashReportFolder + QStringLiteral("/vellora-big.crash"), QByteArray(64 * 1024, 'b'));
    writeFile(sources.crashReportFolder + QStringLiteral("/vellora-small.crash"), "small");

    // A file-size limit makes copying the big report fail part way; it is
    // lifted again before the archive is zipped (the journal is read last).
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the export can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    tight.rlim_cur = 16 * 1024;
    // Serves as a hook: the export asks for the unified log after copying the reports, so the
    // limit is lifted between the two steps. If that order changed, the big report would be copied
    // whole or the archive itself would meet the limit.
    sources.unifiedLog = [saved] {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        return std::optional<QByteArray>();
    };
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const DiagnosticExport::Receipt receipt = DiagnosticExport::exportTo(destination, {}, sources);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The receipt counts both reports, including the one whose copy failed; the archive holds only
    // the small one.
    EXPECT_EQ(receipt.crashReports, 2);
    const auto entries = unzip(destination);
    EXPECT_EQ(entries.count(QStringLiteral("Vellora-Diagnostics/crash-reports/vellora-big.crash")), 0u);
    // ASSERT instead of EXPECT, because at() throws for a missing entry.
    ASSERT_EQ(entries.count(QStringLiteral("Vellora-Diagnostics/crash-reports/vellora-small.crash")), 1u);
    EXPECT_EQ(entries.at(QStringLiteral("Vellora-Diagnostics/crash-reports/vellora-small.crash")), "small");
}

// Each file either qualifies or breaks one rule. Those that qualify are, from newest to oldest,
// the exact-size one (10 minutes old), the underscore one (30 minutes) and vellora-0 to vellora-6
// (1 to 7 days). The limit of five cuts this off after vellora-2.
TEST(CrashReports, selectsTheFiveNewestMatchingReportsOfTheLast30Days) {
    test::TempFolder folder;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Counts back from the same `now` that is passed to crashReports(), so ages are exact however
    // long the test takes.
    auto at = [&](int daysAgo, int minutes = 0) { return now.addDays(-daysAgo).addSecs(-60 * minutes); };
    for (int i = 0; i < 7; ++i) writeFile(folder.file(QStringLiteral("vellora-%1.ips").arg(i)), "r", at(i + 1));
    writeFile(folder.file(QStringLiteral("vellora_underscore.hang")), "r", at(0, 30));
    // The files dated at(0) from here on would come first in the result if they were accepted, so
    // a rule that fails to hold changes the list at once. This one has the right beginning, but no
    // separator after the program's name.
    writeFile(folder.file(QStringLiteral("velloraX-other.ips")), "r", at(0));
    writeFile(folder.file(QStringLiteral("otherapp-1.crash")), "r", at(0));
    writeFile(folder.file(QStringLiteral("vellora-capital.IPS")), "r", at(0));
    writeFile(folder.file(QStringLiteral("vellora-text.txt")), "r", at(0));
    // One byte over the size limit is refused, while exactly the limit, in the next file, is
    // accepted.
    writeFile(folder.file(QStringLiteral("vellora-big.diag")), QByteArray(DiagnosticExport::maximumCrashReportBytes + 1, 'x'),
              at(0));
    writeFile(folder.file(QStringLiteral("vellora-exact.diag")), QByteArray(DiagnosticExport::maximumCrashReportBytes, 'x'),
              at(0, 10));
    writeFile(folder.file(QStringLiteral("vellora-old.crash")), "r", at(31));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("vellora-folder.ips"))));
    // The link points to a report that qualifies, so it can only be left out for being a link.
    ASSERT_EQ(::symlink(QFile::encodeName(folder.file(QStringLiteral("vellora-0.ips"))).constData(),
                        QFile::encodeName(folder.file(QStringLiteral("vellora-link.ips"))).constData()),
              0);

    QStringList selected;
    for (const QString& path : DiagnosticExport::crashReports(folder.path(), QStringLiteral("vellora"), now))
        selected.append(QFileInfo(path).fileName());
    EXPECT_EQ(selected,
              (QStringList{QStringLiteral("vellora-exact.diag"), QStringLiteral("vellora_underscore.hang"),
                           QStringLiteral("vellora-0.ips"), QStringLiteral("vellora-1.ips"), QStringLiteral("vellora-2.ips")}));
    // An empty program name selects nothing instead of matching every file, and a folder that
    // doesn't exist gives an empty list, not an error.
    EXPECT_TRUE(DiagnosticExport::crashReports(folder.path(), QString(), now).isEmpty());
    EXPECT_TRUE(DiagnosticExport::crashReports(folder.file(QStringLiteral("absent")), QStringLiteral("vellora"), now).isEmpty());
}

TEST(Environment, numbersIgnoreTheProcessLocaleAndTimesAreUtc) {
    const DiagnosticExport::Section summary = DiagnosticExport::environment();
    // Digits, a point and one decimal: a decimal comma or a grouping mark from the user's locale
    // would not match.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d$")).match(summary.at(QStringLiteral("physicalMemoryGB"))).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(summary.at(QStringLiteral("exportedAt")))
                    .hasMatch());
    // Fixed values are expected for these two keys, so they are compared exactly and not by
    // pattern.
    EXPECT_EQ(summary.at(QStringLiteral("thermalState")), QStringLiteral("0"));
    EXPECT_EQ(summary.at(QStringLiteral("lowPowerMode")), QStringLiteral("false"));
    EXPECT_GE(summary.at(QStringLiteral("activeProcessors")).toInt(), 1);
    if (summary.count(QStringLiteral("diskFreeGB"))) {
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d+\\.\\d$")).match(summary.at(QStringLiteral("diskFreeGB"))).hasMatch());
    }
}

// The free space is that of the user's data folder, whether or not the
// application has made its own folder in it yet.
TEST(Environment, reportsFreeSpaceOfTheUsersDataFolder) {
    test::TempFolder dataHome;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Set only around the one call and put back before the first check, so neither a skip nor a
    // failed assertion leaves the changed value to later tests.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    const DiagnosticExport::Section summary = DiagnosticExport::environment();
    qputenv("XDG_DATA_HOME", previous);
    // bytesAvailable() is negative when the volume can't be queried; the summary then has no
    // number to give and the test would prove nothing.
    if (QStorageInfo(dataHome.path()).bytesAvailable() < 0) VELLORA_SKIP_MISSING("this volume does not report its free space");
    ASSERT_EQ(summary.count(QStringLiteral("diskFreeGB")), 1u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d$")).match(summary.at(QStringLiteral("diskFreeGB"))).hasMatch());
}

TEST(JournalLines, theLineThatPassesTheCapStaysWhole) {
    // The cap is checked before a line is added, not after. The first line brings the total to 62;
    // at the second it is still below 100, so that line is stored whole and the total becomes 124.
    // The third call returns false, stores nothing and ends the loop.
    JournalLines lines(100);
    const QDateTime time = QDateTime(QDate(2026, 12, 15), QTime(11, 32, 52, 123), QTimeZone::utc());
    int added = 0;
    while (lines.add(time, "app", QByteArray(30, 'm'))) ++added;
    // Each line is 24 + 7 + 30 + 1 = 62 bytes: the second one passes 100.
    EXPECT_EQ(added, 2);
    EXPECT_EQ(lines.bytes().size(), 124);
    EXPECT_TRUE(lines.bytes().startsWith("2026-12-15T11:32:52.123Z [app] mmm"));
    EXPECT_TRUE(lines.bytes().endsWith("m\n"));
}

} // namespace
} // namespace vellora
