/*
 * Checks which manifests CloudRecordJournal::validate accepts in memory, and how read and write
 * treat the manifest's file. Both sides start from sealedManifest(), a complete manifest that
 * passes. The parameterised cases each spoil a new one and compare the thrown sentence, while a
 * separate test sets several limits to values that still pass. The file tests put encoded bytes
 * into recording.json and check size, required keys and unknown keys.
 */
#include "CloudRecordTestSupport.h"

#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"

namespace vellora {
namespace {

using namespace test::record;
using test::readAll;
using test::TempFolder;

const QString localID = QStringLiteral("3f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");
const QString digest = QString(64, QLatin1Char('a'));

// Describes the bytes from start up to, but not including, end without making that much audio. The
// manifest is built on a tiny wave and then overwritten: 0 to 24,000,000 gives a length of
// 24,000,044, the range plus a 44-byte header. No range is hashed, so these parts suit structural
// checks alone.
CloudRecordPart part(qint64 ordinal, qint64 start, qint64 end) {
    const QByteArray wave = test::voice::makeWave(2);
    CloudVoiceSourceManifest manifest(freshID(), 0, wave);
    manifest.ordinal = ordinal;
    manifest.byteLength = end - start + 44;
    manifest.sha256 = digest;
    return {manifest, start, end, digest};
}

// A sealed journal of 24,000,002 bytes, both parts verified, the input's
// closure journaled and one action of each kind: every rule has something
// to break.
CloudRecordManifest sealedManifest() {
    CloudRecordManifest m{
        .version = 1,
        .revision = 7,
        .localID = localID,
        .identity = identity(),
        .createOperationID = freshID(),
        .language = QStringLiteral("en"),
        .instructions = QStringLiteral("Keep names."),
        .createdAt = QStringLiteral("2026-03-01T09:05:07.250Z"),
        .remoteOnly = false,
        .actions = {{QStringLiteral("resume"), freshID(), std::nullopt, 3, false},
                    {QStringLiteral("resume"), freshID(), std::nullopt, 4, true},
                    {QStringLiteral("undo"), freshID(), QStringLiteral("batch_1-A"), std::nullopt, false}},
        .sessionID = freshID(),
        .seal = CloudRecordSeal{24'000'002, digest, {part(0, 0, 24'000'000), part(1, 24'000'000, 24'000'002)}},
        .verifiedSourceIDs = {},
        .closeInputRequested = true,
        .inputClosed = true,
        .cancellationRequested = false,
        .cancelled = false,
    };
    // Source IDs are new on each call, so the list is copied from the finished parts. It must name
    // both, because a requested closure with an unverified part is refused.
    for (const CloudRecordPart& p : m.seal->parts) m.verifiedSourceIDs.append(p.manifest.sourceId);
    return m;
}

// validate() reports by throwing, so returning is the pass. Key order is fixed, and encoding a
// decoded manifest must give the same bytes again. Duration counts 48,000 bytes a second, so
// 24,000,002 bytes last just over 500 seconds.
TEST(CloudRecordManifest, aSealedManifestPassesAndEncodesCanonically) {
    const CloudRecordManifest manifest = sealedManifest();
    CloudRecordJournal::validate(manifest, identity(), localID);
    const QByteArray encoded = manifest.encode();
    EXPECT_TRUE(encoded.startsWith("{\"actions\":[{\"completed\":false,\"expectedGeneration\":3,"));
    EXPECT_EQ(CloudRecordManifest::decode(encoded), manifest);
    EXPECT_EQ(CloudRecordManifest::decode(encoded).encode(), encoded);
    EXPECT_DOUBLE_EQ(manifest.duration(), 24'000'002 / 48'000.0);
}

// One refusal: a change to a valid manifest and the exact sentence it must cause. Many cases share
// a sentence, so a new case should break a single rule, or another rule may answer for it.
struct Rule {
    const char* name;
    std::function<void(CloudRecordManifest&)> breakIt;
    QString sentence;
};

class ManifestRules : public ::testing::TestWithParam<Rule> {};

TEST_P(ManifestRules, refuseWithTheirSentence) {
    CloudRecordManifest manifest = sealedManifest();
    GetParam().breakIt(manifest);
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::validate(manifest, identity(), localID); }),
              GetParam().sentence.toStdString());
}

void unseal(CloudRecordManifest& m) {
    m.seal.reset();
    m.verifiedSourceIDs.clear();
    m.closeInputRequested = false;
}

// The instruction limit counts UTF-8 bytes: 16,383 letters plus the two-byte é make 16,385 and are
// refused, while the boundary test passes with 16,384.
INSTANTIATE_TEST_SUITE_P(
    CloudRecordManifest, ManifestRules,
    ::testing::Values(
        Rule{"version2", [](auto& m) { m.version = 2; }, otherAccount},
        Rule{"revision0", [](auto& m) { m.revision = 0; }, otherAccount},
        Rule{"otherTenant", [](auto& m) { m.identity = identity(test::voice::otherID); }, otherAccount},
        Rule{"otherFolder", [](auto& m) { m.localID = freshID(); }, otherAccount},
        Rule{"unlistedLanguage", [](auto& m) { m.language = QStringLiteral("de"); }, otherAccount},
        Rule{"instructionsOverLimit", [](auto& m) { m.instructions = QString(16'383, QLatin1Char('x')) + QStringLiteral("é"); },
             otherAccount},
        Rule{"instructionsWithNul", [](auto& m) { m.instructions = QStringLiteral("a") + QChar(u'\0'); }, otherAccount},
        Rule{"longCreatedAt", [](auto& m) { m.createdAt = QString(65, QLatin1Char('1')); }, otherAccount},
        Rule{"verifiedTwice", [](auto& m) { m.verifiedSourceIDs.append(m.verifiedSourceIDs.first()); }, otherAccount},
        Rule{"cancelledWithoutRequest", [](auto& m) { m.cancelled = true; }, otherAccount},
        Rule{"upperCaseSession", [](auto& m) { m.sessionID = m.sessionID->toUpper(); }, couldNotOpen},
        Rule{"upperCaseOperation", [](auto& m) { m.createOperationID = m.createOperationID.toUpper(); }, couldNotOpen},
        Rule{"remoteOnlyWithoutSession",
             [](auto& m) {
                 // Seal and actions go first so that neither can cause the refusal; what remains
                 // is a remote-only manifest with no session.
                 unseal(m);
                 m.actions.clear();
                 m.sessionID.reset();
                 m.remoteOnly = true;
             },
             couldNotOpen},
        Rule{"remoteOnlyWithSeal", [](auto& m) { m.remoteOnly = true; }, couldNotOpen},
        Rule{"hundredAndOneActions",
             [](auto& m) {
                 m.actions.clear();
                 // Each action gets its own operation ID and batch, b0 to b100, so the duplicate
                 // rules stay satisfied and the count is what breaks.
                 for (int i = 0; i < 101; ++i)
                     m.actions.push_back(
                         {QStringLiteral("undo"), freshID(), QStringLiteral("b") + QString::number(i), std::nullopt, false});
             },
             couldNotOpen},
        Rule{"sharedOperationID", [](auto& m) { m.actions[1].operationID = m.actions[0].operationID; }, couldNotOpen},
        Rule{"resumeOfGeneration32", [](auto& m) { m.actions[0].expectedGeneration = 32; }, couldNotOpen},
        Rule{"resumeWithBatch", [](auto& m) { m.actions[0].batchID = QStringLiteral("b"); }, couldNotOpen},
        Rule{"undoOfAMalformedBatch", [](auto& m) { m.actions[2].batchID = QStringLiteral("a b"); }, couldNotOpen},
        Rule{"twoUndosOfOneBatch",
             [](auto& m) {
                 // Repeats the batch of the undo in sealedManifest() under a new operation ID. The
                 // repeat counts even though this one is marked completed.
                 m.actions.push_back({QStringLiteral("undo"), freshID(), QStringLiteral("batch_1-A"), std::nullopt, true});
             },
             couldNotOpen},
        Rule{"unknownKind", [](auto& m) { m.actions[0].kind = QStringLiteral("retry"); }, couldNotOpen},
        Rule{"actionWithoutSession",
             [](auto& m) {
                 unseal(m);
                 m.sessionID.reset();
             },
             couldNotOpen},
        Rule{"verifiedWithoutSeal",
             [](auto& m) {
                 // unseal() would not do here, because the verified IDs have to stay behind.
                 m.seal.reset();
                 m.closeInputRequested = false;
             },
             couldNotOpen},
        Rule{"oddSeal", [](auto& m) { m.seal->bytes = 24'000'001; }, couldNotOpen},
        Rule{"sixtyFiveParts",
             [](auto& m) {
                 // The 65 two-byte parts run without a gap from 0 to 130, the seal's new size, so
                 // their number is what breaks. The same layout with 64 parts passes below.
                 m.seal->parts.clear();
                 for (int i = 0; i < 65; ++i) m.seal->parts.push_back(part(i, i * 2, i * 2 + 2));
                 m.seal->bytes = 130;
                 m.verifiedSourceIDs.clear();
                 m.closeInputRequested = false;
             },
             couldNotOpen},
        Rule{"gapBetweenParts", [](auto& m) { m.seal->parts[1] = part(1, 24'000'000 - 2, 24'000'002); }, couldNotOpen},
        Rule{"ordinalOutOfPlace", [](auto& m) { m.seal->parts[1].manifest.ordinal = 2; }, couldNotOpen},
        Rule{"partOverTheLimit",
             [](auto& m) {
                 // One part spans the whole seal, so range and total agree, but it is two bytes
                 // longer than the 24,000,000 that pass in sealedManifest().
                 m.seal->parts = {part(0, 0, 24'000'002)};
                 m.verifiedSourceIDs = {m.seal->parts[0].manifest.sourceId};
             },
             couldNotOpen},
        Rule{"shortOfTheSeal", [](auto& m) { m.seal->bytes = 24'000'004; }, couldNotOpen},
        Rule{"verifiedSourceThatIsNoPart", [](auto& m) { m.verifiedSourceIDs[1] = freshID(); }, couldNotOpen},
        Rule{"closureWithAPartUnverified", [](auto& m) { m.verifiedSourceIDs.removeLast(); }, couldNotOpen}),
    test::caseName);

// The instructions hold 16,382 letters plus a two-byte é, so 16,384 bytes. createdAt is not
// checked as a date, since a row of ones passes, and a part may be tiny although others follow it.
TEST(CloudRecordManifest, boundariesThatPass) {
    CloudRecordManifest manifest = sealedManifest();
    manifest.instructions = QString(16'382, QLatin1Char('x')) + QStringLiteral("é");
    manifest.createdAt = QString(64, QLatin1Char('1'));
    manifest.seal->parts.clear();
    for (int i = 0; i < 64; ++i) manifest.seal->parts.push_back(part(i, i * 2, i * 2 + 2));
    manifest.seal->bytes = 128;
    manifest.verifiedSourceIDs.clear();
    for (const CloudRecordPart& p : manifest.seal->parts) manifest.verifiedSourceIDs.append(p.manifest.sourceId);
    CloudRecordJournal::validate(manifest, identity(), localID);
}

class JournalFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = temp.path() + QLatin1Char('/') + localID;
        CloudRecordFiles::directory(folder, true);
    }
    QString file() const { return folder + QStringLiteral("/recording.json"); }

    TempFolder temp;
    QString folder;
};

TEST_F(JournalFile, readAcceptsTheLimitAndRefusesOneByteMoreBeforeDecoding) {
    CloudRecordManifest manifest = sealedManifest();
    manifest.instructions.clear();
    // The padding entry costs 13 bytes besides its letters: 11 for the quoted key, colon and
    // opening quote, 2 for the closing quote and comma. A filler of 1,000 would mean 987 letters.
    const qsizetype filler = CloudRecordJournal::maximumManifestBytes - manifest.encode().size();
    // Extra keys are ignored on reading; the padding is one of them.
    QByteArray bytes = manifest.encode();
    bytes.insert(1, "\"padding\":\"" + QByteArray(filler - 13, 'p') + "\",");
    ASSERT_EQ(bytes.size(), CloudRecordJournal::maximumManifestBytes);
    makePrivateFile(file(), bytes);
    EXPECT_EQ(CloudRecordJournal::read(folder, identity(), localID), manifest);
    // A space after the opening brace is still valid JSON, so the size is the one thing left to
    // refuse.
    makePrivateFile(file(), bytes.insert(1, " "));
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::read(folder, identity(), localID); }), tooLarge.toStdString());
}

TEST_F(JournalFile, anUndecodableFileIsUnreadableAndExtraKeysAreDroppedByTheNextWrite) {
    const CloudRecordManifest manifest = sealedManifest();
    QByteArray bytes = manifest.encode();
    // The replacement works on a copy, so bytes stays whole for the later steps. A missing
    // remoteOnly and a 0 in place of false both fail: the key is required and must be a boolean.
    makePrivateFile(file(), QByteArray(bytes).replace("\"remoteOnly\":false,", ""));
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::read(folder, identity(), localID); }),
              "Recording metadata could not be read. Its original audio was kept.");
    makePrivateFile(file(), QByteArray(bytes).replace("\"remoteOnly\":false,", "\"remoteOnly\":0,"));
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::read(folder, identity(), localID); }),
              "Recording metadata could not be read. Its original audio was kept.");

    makePrivateFile(file(), bytes.insert(1, "\"future\":{\"a\":1},"));
    CloudRecordJournal::write(CloudRecordJournal::read(folder, identity(), localID), file());
    EXPECT_EQ(readAll(file()), manifest.encode());
}

TEST_F(JournalFile, writingAnOversizedManifestChangesNothing) {
    CloudRecordManifest manifest = sealedManifest();
    CloudRecordJournal::write(manifest, file());
    const QByteArray before = readAll(file());
    // write() does not validate: only the size stops this one.
    manifest.instructions = QString(CloudRecordJournal::maximumManifestBytes, QLatin1Char('x'));
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::write(manifest, file()); }), couldNotOpen.toStdString());
    EXPECT_EQ(readAll(file()), before);
}

} // namespace
} // namespace vellora
