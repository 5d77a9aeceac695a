/*
 * Pins down how the ledger of open sessions and unanswered openings behaves on disk: file format,
 * permissions, order, size limits and links. Tests put records in through the ledger or write raw
 * bytes under it, then look at the result as bytes, through the same object or through a second
 * ledger on the same folder. Captured log lines tell the silent cases from the reported ones. The
 * last group needs no disk and covers only the seconds an entry reports.
 */
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"

#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"

#include "RecordingLogSink.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Ledger = CloudVoiceOpenSessions;

const QString tenant = u"tenant-1"_s;
const QString user = u"user-1"_s;
const QString unreadable = u"Cloud voice open-session list could not be read; starting a new one"_s;
const QString kept = u"Cloud voice opening kept for a later close: its answer did not arrive"_s;

QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

// The start, the measured and provider seconds and the reason stay unset, so a test that needs one
// of them sets it itself.
Ledger::Entry entry(const QString& id, const QString& tenantID = tenant) {
    Ledger::Entry e;
    e.sessionID = id;
    e.kind = u"transcription"_s;
    e.tenantID = tenantID;
    e.userID = user;
    e.openedAt = at("2026-01-31T09:15:00Z");
    e.lastSeenAt = e.openedAt;
    e.reservedSeconds = 1800;
    e.reservedCredits = 30;
    return e;
}

Ledger::Opening opening(const QString& id, const QString& tenantID = tenant) {
    return {id, u"transcription"_s, tenantID, user, at("2026-01-31T09:15:00Z"), 0};
}

// lstat looks at a link itself and not at its target. If the path is missing, the zeroed struct
// gives mode 0, which matches none of the expected modes.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Makes the folder too, so a test can place a file before the ledger has written anything. A
// failed assertion here ends only this helper, not the calling test.
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class OpenSessions : public ::testing::Test {
protected:
    TempFolder root;
    // The members are initialised in this order: the folder's path needs the root, and the ledger
    // needs the path.
    QString folder = root.file(u"CloudVoice"_s);
    Ledger ledger{folder};
    ScopedRecordingSink logs;
    QStringList cloudLines() const { return logs.sink->texts(DiagnosticCategory::cloud); }
};

TEST_F(OpenSessions, StartsEmptyAndTheFirstOpeningMakesAPrivateFolderAndFile) {
    EXPECT_TRUE(ledger.pending(tenant, user).empty());
    EXPECT_TRUE(ledger.pendingOpenings(tenant, user).empty());
    // Reading alone must not create the folder; the first write does.
    EXPECT_FALSE(QFileInfo::exists(folder));
    ledger.openingSent(opening(u"op-1"_s));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(ledger.openingsFile()), 0600u);
    EXPECT_EQ(ledger.openings().size(), 1u);
    EXPECT_TRUE(cloudLines().isEmpty());
}

TEST_F(OpenSessions, WritesSortedKeysWithWholeSecondDatesAndLeavesEmptyOptionalsOut) {
    Ledger::Entry e = entry(u"s-1"_s);
    // The 640 ms are cut off, not rounded: the file says 09:15:07Z. The expected entry is
    // therefore cut to the whole second below before it is compared with the one read back.
    e.lastSeenAt = at("2026-01-31T09:15:07.640Z");
    e.measuredSeconds = 12.5;
    ledger.opened(e);
    EXPECT_EQ(contents(ledger.file()),
              R"([{"failedCloses":0,"kind":"transcription","lastSeenAt":"2026-01-31T09:15:07Z","measuredSeconds":12.5,)"
              R"("openedAt":"2026-01-31T09:15:00Z","reservedCredits":30,"reservedSeconds":1800,"sessionID":"s-1",)"
              R"("tenantID":"tenant-1","userID":"user-1"}])");
    e.lastSeenAt = at("2026-01-31T09:15:07Z");
    EXPECT_EQ(ledger.entry(u"s-1"_s), e);
}

TEST_F(OpenSessions, AnsweredOpeningsAreRemovedAndFailuresThatOpenedNothingToo) {
    for (const char* id : {"a", "b", "c"}) ledger.openingSent(opening(QString::fromLatin1(id)));
    EXPECT_TRUE(ledger.pendingOpenings(tenant, user).empty()) << "openings in flight are hidden from the sweep";
    ledger.openingAnswered(u"a"_s);
    // A refusal with status 400 shows that nothing was opened, so the record can go. After the
    // socket error below the outcome is unknown, so c stays and now becomes visible as pending.
    ledger.openingFailed(
        u"b"_s, VoiceCloudFailure(VoiceCloudFailure::Kind::of(VoiceCloudFailure::Case::invalidRequest), 400, u"bad_request"_s));
    EXPECT_FALSE(cloudLines().contains(kept));
    ledger.openingFailed(u"c"_s, std::runtime_error("socket reset"));
    EXPECT_TRUE(cloudLines().contains(kept));
    const auto pending = ledger.pendingOpenings(tenant, user);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].operationID, u"c"_s);
    EXPECT_TRUE(ledger.pendingOpenings(u"other"_s, user).empty());
    EXPECT_TRUE(Ledger(folder).pendingOpenings(tenant, user).size() == 1u) << "a new process sees every saved opening";
}

TEST_F(OpenSessions, ARepeatedSessionMovesToTheEndAndThe101stDropsTheOldest) {
    ledger.opened(entry(u"s-0"_s));
    ledger.opened(entry(u"s-1"_s));
    // The list goes from s-0, s-1 to s-1, s-0. The loop adds the 99 entries s-2 to s-100, which
    // makes 101, so s-1 at the front is dropped and s-0 becomes the oldest.
    ledger.opened(entry(u"s-0"_s));
    auto all = ledger.entries();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].sessionID, u"s-0"_s);
    for (int i = 2; i <= 100; ++i) ledger.opened(entry(u"s-%1"_s.arg(i)));
    all = ledger.entries();
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all.front().sessionID, u"s-0"_s) << "s-1 was the oldest";
    EXPECT_EQ(all.back().sessionID, u"s-100"_s);
}

TEST_F(OpenSessions, UpdateChangesTheFirstOfTwoAndFinishedRemovesBoth) {
    const QByteArray one =
        R"({"failedCloses":0,"kind":"live","lastSeenAt":"2026-01-31T09:15:00Z","openedAt":"2026-01-31T09:15:00Z","reservedCredits":1,"reservedSeconds":60,"sessionID":"s","tenantID":"tenant-1","userID":"user-1"})";
    // The pair is written straight to the file, because opened() moves a repeated session instead
    // of storing it twice.
    put(ledger.file(), "[" + one + "," + one + "]");
    ledger.update(u"s"_s, [](Ledger::Entry& e) { e.failedCloses += 1; });
    auto all = ledger.entries();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].failedCloses, 1);
    EXPECT_EQ(all[1].failedCloses, 0);
    ledger.finished(u"s"_s);
    EXPECT_TRUE(ledger.entries().empty());
}

// `logged` tells whether the unreadable line is expected. A file over the size limit is passed
// over without it.
struct UnreadableCase : NamedCase {
    QByteArray bytes;
    bool logged;
};

class OpenSessionsUnreadable : public OpenSessions, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(OpenSessionsUnreadable, ReadsAsEmptyLeavesTheFileAloneUntilTheNextRecord) {
    put(ledger.file(), GetParam().bytes);
    EXPECT_TRUE(ledger.pending(tenant, user).empty());
    EXPECT_EQ(cloudLines().contains(unreadable), GetParam().logged);
    // Neither call may save the empty list it has read, since that would wipe out bytes the ledger
    // could not understand. Only a new record replaces them, and then it is the sole entry.
    ledger.update(u"s-1"_s, [](Ledger::Entry& e) { e.failedCloses = 9; });
    ledger.finished(u"s-1"_s);
    EXPECT_EQ(contents(ledger.file()), GetParam().bytes);
    ledger.opened(entry(u"s-2"_s));
    ASSERT_EQ(ledger.entries().size(), 1u);
}

// Its tenant and user match the constants above, so this record would show up as pending if it
// were decoded. The cases built from it each spoil a single thing.
const QByteArray valid =
    R"({"failedCloses":0,"kind":"live","lastSeenAt":"2026-01-31T09:15:00Z","openedAt":"2026-01-31T09:15:00Z","reservedCredits":1,"reservedSeconds":60,"sessionID":"s-1","tenantID":"tenant-1","userID":"user-1"})";

// JSON allows trailing spaces, so only the length decides whether the file is accepted. The size
// must not be smaller than the bracketed record.
QByteArray padded(qsizetype size) {
    QByteArray bytes = "[" + valid + "]";
    return bytes + QByteArray(size - bytes.size(), ' ');
}

// The replaced text runs on into the next key, which confines the date changes to lastSeenAt;
// openedAt holds the same time but is followed by another key.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenSessionsUnreadable,
    ::testing::Values(
        UnreadableCase{{"NoFailedCloses"}, QByteArray(valid).replace("\"failedCloses\":0,", ""), true},
        UnreadableCase{{"FractionalSeconds"}, QByteArray(valid).replace("09:15:00Z\",\"open", "09:15:00.5Z\",\"open"), true},
        UnreadableCase{{"OffsetNotZ"}, QByteArray(valid).replace("09:15:00Z\",\"open", "09:15:00+00:00\",\"open"), true},
        UnreadableCase{{"NotAnArray"}, "{}", true}, UnreadableCase{{"OneByteOverTheLimit"}, padded(1'048'577), false}),
    caseName);

// The limit is inclusive: 1,048,576 bytes are read, and one byte more is not.
TEST_F(OpenSessions, AFileOfExactlyTheLimitIsDecoded) {
    put(ledger.file(), padded(1'048'576));
    EXPECT_EQ(ledger.pending(tenant, user).size(), 1u);
}

// The linked file holds a valid record, so an empty result shows that the link was not followed.
// With the folder linked, the save has to fail with a log line and leave the target's bytes as
// they were.
TEST_F(OpenSessions, ALinkInPlaceOfTheFileReadsEmptyAndInPlaceOfTheFolderIsRefused) {
    TempFolder elsewhere;
    put(elsewhere.file(u"open-sessions.json"_s), "[" + valid + "]");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::link(elsewhere.file(u"open-sessions.json"_s), ledger.file()));
    EXPECT_TRUE(ledger.entries().empty());
    EXPECT_TRUE(cloudLines().isEmpty()) << "a link is not logged";

    const QString linkedFolder = root.file(u"Linked"_s);
    ASSERT_TRUE(QFile::link(elsewhere.path(), linkedFolder));
    Ledger redirected(linkedFolder);
    redirected.opened(entry(u"s-9"_s));
    EXPECT_EQ(contents(elsewhere.file(u"open-sessions.json"_s)), "[" + valid + "]") << "nothing written through the link";
    EXPECT_TRUE(logs.sink->contains(DiagnosticCategory::cloud, u"Cloud voice open-session list could not be saved: "_s));
}

struct SecondsCase : NamedCase {
    std::optional<double> measured;
    std::optional<const char*> started;
    const char* lastSeen;
    double expected;
};

// A measurement wins over the time span: 12.5 is reported although 45 seconds lie between start
// and last sight. Without a measurement the span counts, giving 45. It is 0 if the session never
// started, and also 0, not minus 45, if it was last seen before its start.
class ReportedSeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(ReportedSeconds, FollowsTheMeasurementOrTheLiveSpan) {
    Ledger::Entry e = entry(u"s"_s);
    e.measuredSeconds = GetParam().measured;
    if (GetParam().started) e.startedAt = at(*GetParam().started);
    e.lastSeenAt = at(GetParam().lastSeen);
    EXPECT_DOUBLE_EQ(e.reportedSeconds(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ReportedSeconds,
    ::testing::Values(SecondsCase{{"Measured"}, 12.5, "2026-01-31T10:00:00Z", "2026-01-31T10:00:45Z", 12.5},
                      SecondsCase{{"NeverStarted"}, std::nullopt, std::nullopt, "2026-01-31T10:00:45Z", 0},
                      SecondsCase{{"LiveSpan"}, std::nullopt, "2026-01-31T10:00:00Z", "2026-01-31T10:00:45Z", 45},
                      SecondsCase{{"SeenBeforeStart"}, std::nullopt, "2026-01-31T10:00:45Z", "2026-01-31T10:00:00Z", 0}),
    caseName);

} // namespace
} // namespace vellora::test
