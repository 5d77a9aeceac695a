/*
 * Checks how a live recording's description is kept on disk: a private folder under Live, named by
 * the record's id, with a manifest.json inside. Changes go through update, which hands the
 * manifest to a callback and stores the result, while snapshot reads the stored file again and
 * checks it. The tests use both and then read or overwrite the file directly, to compare exact
 * bytes or to plant content that has to be refused. Each test works in its own temporary folder.
 */
#include "CloudRecordTestSupport.h"

#include "VelloraCloudRecordIntegration/CloudLiveRecord.h"
#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"
#include "VelloraSupport/DecodingError.h"

#include <QTimeZone>

namespace vellora {
namespace {

using namespace test::record;
using test::readAll;
using test::runTask;
using test::TempFolder;

// The milliseconds are set on purpose: this time has to appear in the manifest as
// 2026-03-01T09:05:07.250Z.
const QDateTime createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7, 250), QTimeZone::utc());

QString manifestPath(const CloudLiveRecord& record) { return record.directory() + QStringLiteral("/manifest.json"); }

TEST(CloudLiveRecord, createWritesTheFirstManifestInDeclarationOrderWithoutAbsentFields) {
    const TempFolder temp;
    const auto record = CloudLiveRecord::create(temp.path(), identity(), QStringLiteral("en"), createdAt);
    EXPECT_EQ(record->directory(), temp.path() + QStringLiteral("/Live/") + record->localID());
    // Only the owner may enter the folder or read and write the manifest.
    EXPECT_EQ(modeOf(record->directory()), 0700u);
    EXPECT_EQ(modeOf(manifestPath(*record)), 0600u);
    // Compares the whole text, so key order and the escaped slashes count as well. Fields that are
    // not set, such as sessionID and receipt, are left out instead of written as null. The single
    // arg() call fills all four places in one pass, so a percent sign inside a value is not taken
    // for a placeholder.
    const QString expected =
        QStringLiteral(
            R"({"version":1,"localID":"%1","identity":{"apiBase":"https:\/\/api.example.test\/api\/v1\/","bundleID":"%2",)"
            R"("tenantID":"%3","userID":"%4"},"createdAt":"2026-03-01T09:05:07.250Z","language":"en","turns":[],)"
            R"("audioSeconds":0,"finished":false})")
            .arg(record->localID(), ServiceConfiguration::developmentBundleID, test::voice::tenantID, test::voice::userID);
    EXPECT_EQ(QString::fromUtf8(readAll(manifestPath(*record))), expected);

    const CloudLiveRecordManifest updated = runTask(record->update([](CloudLiveRecordManifest& m) {
        m.sessionID = QStringLiteral("sess_1");
        m.turns = {{QStringLiteral("item_1"), QStringLiteral("Hello"), 1.5}};
        CloudLiveRecordManifest::Receipt receipt;
        receipt.reportedSeconds = 3;
        receipt.billedCredits = 12;
        receipt.closeReason = QStringLiteral("user_stopped");
        m.receipt = receipt;
        m.audioSeconds = 3.25;
        m.finished = true;
    }));
    // The value returned by update, a new snapshot and a record opened from disk all have to
    // agree, which shows that update returns what it stored.
    EXPECT_EQ(runTask(record->snapshot()), updated);
    const auto reopened = CloudLiveRecord::open(temp.path(), identity(), record->localID());
    EXPECT_EQ(runTask(reopened->snapshot()), updated);
    // A plain text search, so no value set above may contain this word.
    EXPECT_FALSE(readAll(manifestPath(*record)).contains("null"));
}

TEST(CloudLiveRecord, openRefusesOtherNamesMissingManifestsAndMissingFolders) {
    const TempFolder temp;
    const auto record = CloudLiveRecord::create(temp.path(), identity(), QStringLiteral("auto"), createdAt);
    // The id has to match exactly; its upper-case form does not open the record.
    EXPECT_EQ(storageFailure([&] { CloudLiveRecord::open(temp.path(), identity(), record->localID().toUpper()); }),
              couldNotOpen.toStdString());
    // A folder without a manifest gives couldNotOpen. With no folder at all, the expected message
    // is notPrivate instead.
    const QString bare = freshID();
    CloudRecordFiles::directory(CloudLiveRecord::liveRoot(temp.path()) + QLatin1Char('/') + bare, true);
    EXPECT_EQ(storageFailure([&] { CloudLiveRecord::open(temp.path(), identity(), bare); }), couldNotOpen.toStdString());
    EXPECT_EQ(storageFailure([&] { CloudLiveRecord::open(temp.path(), identity(), freshID()); }), notPrivate.toStdString());
}

TEST(CloudLiveRecord, listShowsTheAccountsRecordsNewestFirstAndUnreadableOnesLast) {
    const TempFolder temp;
    EXPECT_TRUE(CloudLiveRecord::list(temp.path(), identity()).empty());
    // Listing must not create the Live folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(CloudLiveRecord::liveRoot(temp.path())));

    const auto older = CloudLiveRecord::create(temp.path(), identity(), QStringLiteral("en"), createdAt);
    const auto newer = CloudLiveRecord::create(temp.path(), identity(), QStringLiteral("en"), createdAt.addSecs(60));
    // This record has the latest time but another user, so it checks that a refused manifest is
    // sorted last and not by its date.
    const auto foreign =
        CloudLiveRecord::create(temp.path(), identity(test::voice::otherID), QStringLiteral("en"), createdAt.addSecs(120));
    const QString live = CloudLiveRecord::liveRoot(temp.path());
    const QString bare = freshID();
    // Only the first of these names is a valid record id, so only that folder is listed, as
    // unreadable. The upper-case id, "notes" and the name with a leading dot are passed over.
    // Together with newer, older and foreign that makes four listings.
    for (const QString& name : QStringList{bare, freshID().toUpper(), QStringLiteral("notes"), QLatin1Char('.') + freshID()})
        CloudRecordFiles::directory(live + QLatin1Char('/') + name, true);

    const auto listings = CloudLiveRecord::list(temp.path(), identity());
    ASSERT_EQ(listings.size(), 4u);
    EXPECT_EQ(listings[0].id, newer->localID());
    EXPECT_EQ(listings[1].id, older->localID());
    EXPECT_TRUE(listings[0].manifest && !listings[0].error);
    // The two failed entries are compared as a set, so their order is left open.
    const QStringList failed{listings[2].id, listings[3].id};
    EXPECT_TRUE(failed.contains(bare) && failed.contains(foreign->localID()));
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_FALSE(listings[i].manifest);
        EXPECT_EQ(listings[i].error, needsRecovery);
    }
}

TEST(CloudLiveRecord, listTakesAThousandRecordsAndRefusesOneMore) {
    const TempFolder temp;
    const QString live = CloudLiveRecord::liveRoot(temp.path());
    CloudRecordFiles::directory(live, true);
    // Empty folders are enough, because a valid name counts towards the limit even when there is
    // no manifest to read.
    for (int i = 0; i < 1'000; ++i) QDir().mkdir(live + QLatin1Char('/') + freshID());
    EXPECT_EQ(CloudLiveRecord::list(temp.path(), identity()).size(), 1'000u);
    QDir().mkdir(live + QLatin1Char('/') + freshID());
    // One record too many fails the whole listing; it is not cut down to the first thousand.
    EXPECT_EQ(storageFailure([&] { CloudLiveRecord::list(temp.path(), identity()); }),
              "There are too many saved cloud recordings. Original files were kept.");
}

// Each row changes one thing in an otherwise valid manifest, so the refusal can only come from
// that change.
struct DamagedManifest {
    const char* name;
    std::function<void(CloudLiveRecordManifest&)> damage;
};

class LiveManifestChecks : public ::testing::TestWithParam<DamagedManifest> {};

TEST_P(LiveManifestChecks, refuseWithTheAccountSentence) {
    const TempFolder temp;
    const auto record = CloudLiveRecord::create(temp.path(), identity(), QStringLiteral("en"), createdAt);
    CloudLiveRecordManifest manifest = runTask(record->snapshot());
    GetParam().damage(manifest);
    // Writes the file directly, so that the check under test is the one made on reading.
    makePrivateFile(manifestPath(*record), manifest.encode());
    EXPECT_EQ(storageFailure([&] { runTask(record->snapshot()); }),
              "This recording belongs to another account or is damaged. Its original files were kept.");
}

// The last row uses one-letter turns to keep the file small. It has to be refused for the number
// of turns, and a manifest over the size limit would give another message.
INSTANTIATE_TEST_SUITE_P(
    CloudLiveRecord, LiveManifestChecks,
    ::testing::Values(DamagedManifest{"version2", [](CloudLiveRecordManifest& m) { m.version = 2; }},
                      DamagedManifest{"otherLocalID", [](CloudLiveRecordManifest& m) { m.localID = freshID(); }},
                      DamagedManifest{"otherUser",
                                      [](CloudLiveRecordManifest& m) {
                                          m.identity = CloudVoiceIdentity(m.identity.apiBase(), m.identity.bundleID(),
                                                                          m.identity.tenantID(), test::voice::otherID);
                                      }},
                      DamagedManifest{"tooManyTurns",
                                      [](CloudLiveRecordManifest& m) {
                                          m.turns.assign(10'001, {QStringLiteral("i"), QStringLiteral("t"), std::nullopt});
                                      }}),
    test::caseName);

TEST(CloudLiveRecord, aManifestIsBoundedAtHalfAMebibyteOnWritingAndReading) {
    const TempFolder temp;
    const auto record = CloudLiveRecord::create(temp.path(), identity(), QStringLiteral("en"), createdAt);
    CloudLiveRecordManifest manifest = runTask(record->snapshot());
    // An empty title is still present, so the size measured next already includes its key and
    // quotes. Each added letter then costs exactly one byte: if this manifest took 400 bytes,
    // filler would be the limit less 400.
    manifest.noteTitle = QString();
    const qsizetype filler = CloudLiveRecord::maximumManifestBytes - manifest.encode().size();
    const auto titled = [](qsizetype length) {
        // The length is captured by value because the returned lambda outlives this call.
        return [length](CloudLiveRecordManifest& m) { m.noteTitle = QString(length, QLatin1Char('t')); };
    };
    // A manifest of exactly the maximum size is still accepted.
    const CloudLiveRecordManifest largest = runTask(record->update(titled(filler)));
    EXPECT_EQ(readAll(manifestPath(*record)).size(), CloudLiveRecord::maximumManifestBytes);
    EXPECT_EQ(runTask(record->snapshot()), largest);

    const QByteArray before = readAll(manifestPath(*record));
    // One byte more is refused before the stored file is touched, as the comparison with the
    // earlier bytes shows.
    EXPECT_EQ(storageFailure([&] { runTask(record->update(titled(filler + 1))); }),
              "The recording's manifest is too large. Its audio was kept.");
    EXPECT_EQ(readAll(manifestPath(*record)), before);

    // The same oversized manifest is now planted directly, to show that reading has its own limit
    // with its own message.
    manifest.noteTitle = QString(filler + 1, QLatin1Char('t'));
    makePrivateFile(manifestPath(*record), manifest.encode());
    EXPECT_EQ(storageFailure([&] { runTask(record->snapshot()); }), tooLarge.toStdString());
}

TEST(CloudLiveRecord, aChangeThatThrowsLeavesTheManifestByteForByte) {
    const TempFolder temp;
    const auto record = CloudLiveRecord::create(temp.path(), identity(), QStringLiteral("en"), createdAt);
    const QByteArray before = readAll(manifestPath(*record));
    EXPECT_EQ(storageFailure([&] {
                  runTask(record->update([](CloudLiveRecordManifest& m) {
                      // Changed before the throw, so that a half-finished change exists which must
                      // not reach the disk. The exception itself passes through update with its
                      // message intact.
                      m.finished = true;
                      throw CloudRecordStorageError(QStringLiteral("refused"));
                  }));
              }),
              "refused");
    EXPECT_EQ(readAll(manifestPath(*record)), before);
}

TEST(CloudLiveRecord, aManifestWithoutARequiredKeyIsADecodingError) {
    const TempFolder temp;
    const auto record = CloudLiveRecord::create(temp.path(), identity(), QStringLiteral("en"), createdAt);
    // Swaps the key for an unknown one, so the JSON stays well formed and the missing key is the
    // only fault. This gives a DecodingError, not the storage error used for damaged manifests.
    makePrivateFile(manifestPath(*record), readAll(manifestPath(*record)).replace("\"finished\":false", "\"other\":1"));
    EXPECT_THROW(runTask(record->snapshot()), DecodingError);
}

TEST(CloudLiveRecordManifest, transcriptKeepsNonBlankTurnsUntrimmedBetweenBlankLines) {
    const TempFolder temp;
    const auto record = CloudLiveRecord::create(temp.path(), identity(), QStringLiteral("en"), createdAt);
    CloudLiveRecordManifest manifest = runTask(record->snapshot());
    EXPECT_EQ(manifest.transcript(), QString());
    // The middle turn is only white space and is dropped together with its separator. "Hello" and
    // " world " are joined by one blank line, and the spaces around "world" stay.
    manifest.turns = {{QStringLiteral("a"), QStringLiteral("Hello"), std::nullopt},
                      {QStringLiteral("b"), QStringLiteral(" \n\t "), std::nullopt},
                      {QStringLiteral("c"), QStringLiteral(" world "), std::nullopt}};
    EXPECT_EQ(manifest.transcript(), QStringLiteral("Hello\n\n world "));
}

} // namespace
} // namespace vellora
