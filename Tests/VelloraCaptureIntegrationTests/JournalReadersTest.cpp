/*
 * Checks the code that reads a recording back: validating its checkpoint, exporting audio as WAV,
 * and taking the locks for recovery and Talk sessions. Most tests start from a finished recording,
 * damage or extend one of its files, and then expect a result or one exact refusal. A checkpoint
 * passes through stages, from size and decoding to the rules on its values and, on request, the
 * digest of the audio, and each stage has its own error. Refusals leave the recording as it was
 * and leave no export behind.
 */
#include "CaptureTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

using test::expectFileError;
using test::expectSentence;

const QString invalidCheckpoint = QStringLiteral("This recording checkpoint could not be validated. Its source was kept.");
const QString outsideBoundary = QStringLiteral("The utterance is outside its saved audio boundary.");

// A finished recording of `seconds` seconds of the test pattern.
struct Recording {
    // The declaration order matters: folder is built from temp, and audio is filled by the
    // constructor before its body records it.
    test::TempFolder temp;
    QString folder = temp.file(QStringLiteral("session"));
    QUuid session = QUuid::createUuid();
    QByteArray audio;

    explicit Recording(qint64 bytes) : audio(test::patternPCM(bytes)) {
        // The journal is local to the constructor, so it is finished and destroyed before a test
        // touches the files.
        CaptureAudioJournal journal(folder, session, QStringLiteral("en"));
        journal.append(audio);
        journal.finish();
    }
    QString file(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QJsonObject checkpoint() const {
        return QJsonDocument::fromJson(test::readAll(file(QStringLiteral("capture.json")))).object();
    }
    // Overwrites the file in place, without the journal's own writing path, so any content can be
    // planted.
    void rewrite(const QJsonObject& object) const {
        test::writeFile(file(QStringLiteral("capture.json")), QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    // Lists the WAV files left in the session folder, which lets a test show that a refused export
    // cleaned up after itself.
    QStringList exports() const { return QDir(folder).entryList({QStringLiteral("audio-*.wav")}, QDir::Files); }
};

TEST(JournalReaders, trailingBytesBeyondTheCheckpointAreIgnored) {
    Recording r(48'000);
    // Adds a tail that no checkpoint covers, as a writer leaves when it stops between two
    // checkpoints.
    QFile source(r.file(QStringLiteral("source.pcm")));
    ASSERT_TRUE(source.open(QIODevice::Append));
    source.write(QByteArray(10, '\x7f'));
    // Closing flushes the ten bytes; the reader opens the file by itself and would miss buffered
    // ones.
    source.close();
    // Verification passes because the digest is taken over the first 48,000 bytes and not over the
    // whole file.
    const CaptureAudioCheckpoint cp = CaptureAudioJournal::readCheckpoint(r.folder, r.session, true);
    EXPECT_EQ(cp.bytes, 48'000);
    EXPECT_TRUE(cp.inputClosed);
    const QByteArray wav = test::readAll(CaptureAudioJournal::wave(r.folder, r.session, std::nullopt));
    EXPECT_EQ(wav.size(), 44 + 48'000);
    EXPECT_TRUE(wav.sliced(44) == r.audio);
}

TEST(JournalReaders, metadataOfFourKilobytesIsRefusedAndAMissingOneIsAFileError) {
    Recording r(1'000);
    QJsonObject padded = r.checkpoint();
    QByteArray text = QJsonDocument(padded).toJson(QJsonDocument::Compact);
    // The 13 characters are what an empty padding entry adds to compact JSON: a comma, the quoted
    // key of 9, a colon and two quotes. The fill then brings the text to 4,096 bytes.
    padded.insert(QStringLiteral("padding"), QString(4'096 - text.size() - 13, QLatin1Char('x')));
    text = QJsonDocument(padded).toJson(QJsonDocument::Compact);
    // Makes sure the test hits the limit itself; a changed format would otherwise move it off the
    // boundary unnoticed.
    ASSERT_EQ(text.size(), 4'096);
    test::writeFile(r.file(QStringLiteral("capture.json")), text);
    expectSentence([&] { CaptureAudioJournal::readCheckpoint(r.folder, r.session, false); },
                   QStringLiteral("Recording metadata exceeds its expected size."));

    // One byte less passes, extra keys ignored.
    padded.insert(
        QStringLiteral("padding"),
        QString(4'096 - 1 - (text.size() - padded.value(QStringLiteral("padding")).toString().size()), QLatin1Char('x')));
    // The text is now 4,095 bytes long, the largest size accepted. The stored digest is untouched,
    // so full verification still succeeds.
    test::writeFile(r.file(QStringLiteral("capture.json")), QJsonDocument(padded).toJson(QJsonDocument::Compact));
    EXPECT_EQ(CaptureAudioJournal::readCheckpoint(r.folder, r.session, true).bytes, 1'000);

    QFile::remove(r.file(QStringLiteral("capture.json")));
    // A missing file surfaces as the file error itself, with its errno, and not as a sentence
    // about the recording.
    expectFileError([&] { CaptureAudioJournal::readCheckpoint(r.folder, r.session, false); }, ENOENT);
}

// One way to break a valid checkpoint: the inherited name labels the case and edit changes the
// parsed object in place.
struct BrokenCheckpoint : test::NamedCase {
    std::function<void(QJsonObject&)> edit;
};

class JournalReadersRefuse : public ::testing::TestWithParam<BrokenCheckpoint> {};

TEST_P(JournalReadersRefuse, aCheckpointBreakingARule) {
    // Starts from a valid checkpoint, so the edit is the sole reason for a refusal.
    Recording r(2'000);
    QJsonObject cp = r.checkpoint();
    GetParam().edit(cp);
    r.rewrite(cp);
    const QByteArray before = test::readAll(r.file(QStringLiteral("capture.json")));
    // The audio is not verified here, so these rules hold even for callers that skip the digest.
    expectSentence([&] { CaptureAudioJournal::readCheckpoint(r.folder, r.session, false); }, invalidCheckpoint);
    EXPECT_EQ(test::readAll(r.file(QStringLiteral("capture.json"))), before); // left exactly as found
}

// Each value keeps to the other rules where it can, so that one rule is tested at a time.
// 86,400,002 is even and just over the limit, the short digest has 63 digits, and 65 two-byte
// letters make 130 bytes although they are fewer than 128 characters.
INSTANTIATE_TEST_SUITE_P(
    JournalReaders, JournalReadersRefuse,
    ::testing::Values(
        BrokenCheckpoint{"oddBytes", [](QJsonObject& o) { o.insert(QStringLiteral("bytes"), 48'001); }},
        BrokenCheckpoint{"negativeBytes", [](QJsonObject& o) { o.insert(QStringLiteral("bytes"), -2); }},
        BrokenCheckpoint{"overLimit", [](QJsonObject& o) { o.insert(QStringLiteral("bytes"), 86'400'002); }},
        BrokenCheckpoint{"version2", [](QJsonObject& o) { o.insert(QStringLiteral("version"), 2); }},
        BrokenCheckpoint{"otherSession",
                         [](QJsonObject& o) {
                             // The identifier is well formed and in upper case, so it is refused
                             // for not matching the session asked for.
                             o.insert(QStringLiteral("sessionID"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
                         }},
        BrokenCheckpoint{
            "shortDigest",
            [](QJsonObject& o) { o.insert(QStringLiteral("sha256"), o.value(QStringLiteral("sha256")).toString().left(63)); }},
        BrokenCheckpoint{"nonHexDigest",
                         [](QJsonObject& o) { o.insert(QStringLiteral("sha256"), QString(64, QLatin1Char('g'))); }},
        BrokenCheckpoint{"longLanguage",
                         [](QJsonObject& o) { o.insert(QStringLiteral("language"), QString(129, QLatin1Char('e'))); }},
        BrokenCheckpoint{"multiByteLanguage",
                         [](QJsonObject& o) { o.insert(QStringLiteral("language"), QString(65, QChar(0x00e9))); }}),
    test::caseName);

// Text that does not decode to the expected types has its own exception, apart from the sentence
// for decoded values that break a rule.
TEST(JournalReaders, tornOrMistypedMetadataIsADecodingError) {
    Recording r(2'000);
    const QByteArray text = test::readAll(r.file(QStringLiteral("capture.json")));
    // The cases are half a text, an array instead of an object, a number for a boolean, a fraction
    // for a byte count and a session that is no identifier. The replacements match the compact
    // form exactly; with other spacing they would change nothing and the text would still decode.
    for (const QByteArray& broken :
         {text.first(text.size() / 2), QByteArrayLiteral("[]"),
          QByteArray(text).replace("\"inputClosed\":true", "\"inputClosed\":1"),
          QByteArray(text).replace("\"bytes\":2000", "\"bytes\":2000.5"),
          QByteArray(text).replace(r.session.toString(QUuid::WithoutBraces).toUpper().toLatin1(), "not-a-session-identifier")}) {
        SCOPED_TRACE(broken.constData());
        test::writeFile(r.file(QStringLiteral("capture.json")), broken);
        EXPECT_THROW(CaptureAudioJournal::readCheckpoint(r.folder, r.session, false), CheckpointDecodingError);
    }
}

TEST(JournalReaders, verificationProvesTheAudio) {
    Recording r(4'000);
    QJsonObject cp = r.checkpoint();
    // The digest of other data has the right form, so it gets past the rules and fails only
    // against the audio.
    cp.insert(QStringLiteral("sha256"), test::sha256Hex("other"));
    r.rewrite(cp);
    // Without verification the stored digest is returned unchecked; a caller that needs proof must
    // pass true.
    EXPECT_EQ(CaptureAudioJournal::readCheckpoint(r.folder, r.session, false).sha256, test::sha256Hex("other"));
    const QString mismatch = QStringLiteral("The saved audio checksum does not match. Its source was kept.");
    expectSentence([&] { CaptureAudioJournal::readCheckpoint(r.folder, r.session, true); }, mismatch);

    // An upper-case digest passes the form check but not the comparison.
    cp.insert(QStringLiteral("sha256"), test::sha256Hex(r.audio).toUpper());
    r.rewrite(cp);
    expectSentence([&] { CaptureAudioJournal::readCheckpoint(r.folder, r.session, true); }, mismatch);

    cp.insert(QStringLiteral("sha256"), test::sha256Hex(r.audio));
    // The checkpoint now claims 4,002 bytes of a 4,000-byte source. The length is reported rather
    // than a digest mismatch, which tells lost audio from altered audio.
    cp.insert(QStringLiteral("bytes"), 4'002);
    r.rewrite(cp);
    expectSentence([&] { CaptureAudioJournal::readCheckpoint(r.folder, r.session, true); },
                   QStringLiteral("The recording is shorter than its saved checkpoint."));
}

TEST(JournalReaders, aMissingFolderIsCreatedPrivateAndThenMissesItsMetadata) {
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("absent"));
    // Reading prepares the folder first and then fails on the absent "capture.json", so even a
    // failed read leaves a folder behind.
    expectFileError([&] { CaptureAudioJournal::readCheckpoint(folder, QUuid::createUuid(), false); }, ENOENT);
    struct stat info {};
    // lstat does not follow links, so the mode checked is that of the folder itself.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits: full access for the owner and
    // none for others.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // Hidden entries are included, so a leftover lock or temporary file would fail the test too.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// The seconds to export from the end, where an absent value asks for the whole recording, and the
// audio bytes expected after the header.
struct LastSecondsCase : test::NamedCase {
    std::optional<qint64> seconds;
    qint64 expectedBytes;
};

class JournalReadersLastSeconds : public ::testing::TestWithParam<LastSecondsCase> {};

TEST_P(JournalReadersLastSeconds, exportTheTailOfAThirtySecondRecording) {
    // Thirty seconds at 48,000 bytes each make 1,440,000 bytes.
    const Recording r(30 * 48'000);
    const QString path = CaptureAudioJournal::wave(r.folder, r.session, GetParam().seconds);
    const QByteArray wav = test::readAll(path);
    // The export is already in memory, so the file can go before the first assertion that might
    // end the test.
    QFile::remove(path);
    ASSERT_EQ(wav.size(), 44 + GetParam().expectedBytes);
    // Taken from the right: the export must be the end of the recording, not its start.
    EXPECT_TRUE(wav.sliced(44) == r.audio.right(GetParam().expectedBytes));
    // WAV numbers are little-endian. The size at offset 40 covers the audio alone and the one at
    // offset 4 the rest of the file after its first 8 bytes: for twenty seconds 960,000 and
    // 960,036.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), static_cast<quint32>(GetParam().expectedBytes));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), static_cast<quint32>(36 + GetParam().expectedBytes));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 24'000u);
    // Bytes per second follow from the other fields: 24,000 frames of one channel with two bytes
    // each.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), 48'000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16u);
    EXPECT_EQ(wav.sliced(8, 8), QByteArrayLiteral("WAVEfmt "));
    EXPECT_EQ(wav.sliced(36, 4), QByteArrayLiteral("data"));
}

// Requests are clamped at both ends. Zero and negative values still give one second, 48,000 bytes,
// and 5,000 seconds give the 30 that exist.
INSTANTIATE_TEST_SUITE_P(JournalReaders, JournalReadersLastSeconds,
                         ::testing::Values(LastSecondsCase{"twenty", 20, 960'000}, LastSecondsCase{"zero", 0, 48'000},
                                           LastSecondsCase{"negative", -3, 48'000},
                                           LastSecondsCase{"moreThanRecorded", 5'000, 1'440'000},
                                           LastSecondsCase{"absent", std::nullopt, 1'440'000}),
                         test::caseName);

// The export from a checkpoint already read copies its committed audio as
// it stands: it neither reads "capture.json" nor hashes the audio again.
TEST(JournalReaders, exportFromAReadCheckpointCopiesWithoutVerifyingAgain) {
    Recording r(3 * 48'000);
    const CaptureAudioCheckpoint cp = CaptureAudioJournal::readCheckpoint(r.folder, r.session, true);
    // With the metadata gone, the export can succeed only from the checkpoint passed in.
    QFile::remove(r.file(QStringLiteral("capture.json")));
    const QString path = CaptureAudioJournal::wave(r.folder, cp, 1);
    const QByteArray wav = test::readAll(path);
    QFile::remove(path);
    ASSERT_EQ(wav.size(), 44 + 48'000);
    EXPECT_TRUE(wav.sliced(44) == r.audio.right(48'000));
    // An altered copy is enough for the empty case, since this overload works from the values it
    // is given.
    CaptureAudioCheckpoint empty = cp;
    empty.bytes = 0;
    expectSentence([&] { CaptureAudioJournal::wave(r.folder, empty, std::nullopt); },
                   QStringLiteral("No audio was saved for this session."));
}

TEST(JournalReaders, anEmptyRecordingHasNothingToExport) {
    // Appending no bytes is accepted and finish() still commits, so the recording is valid but
    // empty. The refusal therefore concerns the missing audio and not the checkpoint.
    Recording r(0);
    expectSentence([&] { CaptureAudioJournal::wave(r.folder, r.session, std::nullopt); },
                   QStringLiteral("No audio was saved for this session."));
}

TEST(JournalReaders, rangeExportsCheckBoundsAndDigests) {
    Recording r(10'000);
    const QString digest = test::sha256Hex(r.audio.sliced(2'000, 4'000));
    // Ranges are byte offsets with an exclusive end, so 2,000 to 6,000 covers 4,000 bytes.
    EXPECT_EQ(CaptureAudioJournal::savedRangeSHA256(r.folder, r.session, 2'000, 6'000), digest);

    // An upper-case digest is accepted for a range, unlike the one stored in the checkpoint, which
    // must match in lower case.
    const QString path = CaptureAudioJournal::wave(r.folder, r.session, 2'000, 6'000, digest.toUpper());
    EXPECT_TRUE(test::readAll(path).sliced(44) == r.audio.sliced(2'000, 4'000));
    QFile::remove(path);

    // The three refusals that follow are an odd start, an end two bytes past the 10,000 committed,
    // and an empty range.
    expectSentence([&] { CaptureAudioJournal::wave(r.folder, r.session, 1, 6'000, std::nullopt); }, outsideBoundary);
    expectSentence([&] { CaptureAudioJournal::wave(r.folder, r.session, 0, 10'002, std::nullopt); }, outsideBoundary);
    expectSentence([&] { CaptureAudioJournal::savedRangeSHA256(r.folder, r.session, 6'000, 6'000); }, outsideBoundary);
    // A digest of the wrong form is told apart from a well-formed one that does not match, which
    // comes next.
    expectSentence([&] { CaptureAudioJournal::wave(r.folder, r.session, 0, 2'000, QStringLiteral("abc")); },
                   QStringLiteral("The saved utterance checksum is invalid."));
    // The digest is genuine but belongs to 2,000 to 6,000, so the range 0 to 2,000 must not pass
    // with it.
    expectSentence([&] { CaptureAudioJournal::wave(r.folder, r.session, 0, 2'000, digest); },
                   QStringLiteral("The saved utterance checksum does not match. Its source was kept."));
    // The one successful export was removed above, so anything found here would come from a
    // refused one.
    EXPECT_TRUE(r.exports().isEmpty());

    // In memory: the bytes of the file export, its refusals, and no file.
    const QString file = CaptureAudioJournal::wave(r.folder, r.session, 2'000, 6'000, digest);
    EXPECT_TRUE(CaptureAudioJournal::waveBytes(r.folder, r.session, 2'000, 6'000, digest.toUpper()) == test::readAll(file));
    QFile::remove(file);
    expectSentence([&] { CaptureAudioJournal::waveBytes(r.folder, r.session, 1, 6'000, std::nullopt); }, outsideBoundary);
    expectSentence([&] { CaptureAudioJournal::waveBytes(r.folder, r.session, 0, 10'002, std::nullopt); }, outsideBoundary);
    expectSentence([&] { CaptureAudioJournal::waveBytes(r.folder, r.session, 0, 2'000, QStringLiteral("abc")); },
                   QStringLiteral("The saved utterance checksum is invalid."));
    expectSentence([&] { CaptureAudioJournal::waveBytes(r.folder, r.session, 0, 2'000, digest); },
                   QStringLiteral("The saved utterance checksum does not match. Its source was kept."));
    // The full range is allowed, and without a digest no comparison is asked for.
    EXPECT_EQ(CaptureAudioJournal::waveBytes(r.folder, r.session, 0, 10'000, std::nullopt).sliced(44), r.audio);
    EXPECT_TRUE(r.exports().isEmpty());
}

// The readers allow at most 128 bytes of UTF-8; a journal must not write a
// checkpoint they would refuse, or its recording could never be recovered.
TEST(JournalReaders, aLanguageTheReadersWouldRefuseIsRefusedAtCreation) {
    // The label appears in the trace of a failure; accepted says which of the two paths the loop
    // takes.
    struct Case {
        const char* label;
        QString language;
        bool accepted;
    };
    const QString twoByte = QString(64, QChar(0x00E9)); // 128 bytes of UTF-8 in 64 characters
    // The second and third cases both come to 129 bytes: 128 + 1, and 127 + 2. The third has just
    // 128 characters, so a check that counted characters would let it through.
    for (const Case& c :
         {Case{"128 bytes of two-byte letters", twoByte, true}, Case{"129 bytes", twoByte + QLatin1Char('a'), false},
          Case{"128 characters of 129 bytes", QString(127, QLatin1Char('a')) + QChar(0x00E9), false}}) {
        SCOPED_TRACE(c.label);
        test::TempFolder temp;
        const QString folder = temp.file(QStringLiteral("session"));
        const QUuid session = QUuid::createUuid();
        if (!c.accepted) {
            expectSentence([&] { CaptureAudioJournal(folder, session, c.language); },
                           QStringLiteral("The recording language is not valid. Choose another language and record again."));
            // The language is refused before any audio file is created, so no half-made recording
            // stays in the folder.
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/source.pcm")));
            continue;
        }
        {
            // The inner block ends the journal's life before the checkpoint is read back.
            CaptureAudioJournal journal(folder, session, c.language);
            journal.append(test::patternPCM(48'000));
            journal.finish();
        }
        // The text must come back unchanged, which also covers the two-byte letters on their way
        // through JSON.
        EXPECT_EQ(CaptureAudioJournal::readCheckpoint(folder, session, true).language, c.language);
    }
}

TEST(JournalReaders, recoverySweepsTheTemporaryFilesOfAKilledWriter) {
    Recording r(48'000);
    // The identifier has to be in upper case for the sweep to recognise the name.
    const QString left =
        r.file(QStringLiteral(".voice-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp"));
    // The content is cut off in the middle, as a write stopped by a kill would be; the sweep goes
    // by name, not by content.
    test::writeFile(left, "{\"version\":1");
    // Names atomic() never makes, and a link, are not its to remove.
    const QString lowerCase =
        r.file(QStringLiteral(".voice-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp"));
    // Differs from the swept name in the case of its letters alone, so a match that ignored case
    // would delete it.
    test::writeFile(lowerCase, "kept");
    const QString link =
        r.file(QStringLiteral(".voice-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp"));
    // The name fits but the entry is a link. Its target is relative to the folder and so points at
    // the real checkpoint, which has to survive as well.
    ASSERT_EQ(::symlink("capture.json", QFile::encodeName(link).constData()), 0);

    // The sweep is part of taking the recovery lease, when no writer can still be using its
    // temporary files.
    auto lease = CaptureAudioJournal::acquireRecovery(r.folder);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(lowerCase));
    // isSymLink looks at the link itself, where exists() would answer for its target.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(CaptureAudioJournal::readCheckpoint(r.folder, r.session, true).bytes, 48'000);
}

TEST(JournalReaders, recoveryLeasesExcludeWritersAndEachOther) {
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("session"));
    const QString busy =
        QStringLiteral("This session is still recording or processing in another window. Finish it there before recovering it.");
    CaptureAudioJournal journal(folder, QUuid::createUuid(), QStringLiteral("en"));
    // The lock is held from creation on; the journal has no audio yet and still keeps recovery
    // out.
    expectSentence([&] { CaptureAudioJournal::acquireRecovery(folder); }, busy);
    // Finishing gives up the lock although the journal object lives on, so recovery need not wait
    // for its destruction.
    journal.finish();
    auto lease = CaptureAudioJournal::acquireRecovery(folder);
    // The exclusion also works within one process, between two leases on the same folder.
    expectSentence([&] { CaptureAudioJournal::acquireRecovery(folder); }, busy);
    lease->release();
    // Releasing twice is allowed and changes nothing.
    lease->release();
    EXPECT_FALSE(lease->isHeld());
    auto second = CaptureAudioJournal::acquireRecovery(folder);
    second.reset(); // dropping the last reference releases as well
    // The temporary lease is dropped at the end of the statement.
    EXPECT_TRUE(CaptureAudioJournal::acquireRecovery(folder)->isHeld());

    test::TempFolder empty;
    // The folder exists but holds no recording. Recovery reports the missing file instead of
    // creating one.
    expectFileError([&] { CaptureAudioJournal::acquireRecovery(empty.path()); }, ENOENT);
}

TEST(JournalReaders, sessionOwnershipIsExclusiveAndPrivate) {
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("talk"));
    // Ownership can be taken before the folder exists; the call must then create it, as the lock
    // file lives inside.
    auto first = CaptureAudioJournal::acquireSessionOwnership(folder);
    expectSentence([&] { CaptureAudioJournal::acquireSessionOwnership(folder); },
                   QStringLiteral("This Talk session is active in another window. Finish it there before resuming it."));
    first->release();
    auto again = CaptureAudioJournal::acquireSessionOwnership(folder);
    again->release();
    // The lock file stays after release, so its presence does not mean that the session is owned;
    // the lock on it does.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/.talk-owner.lock")));

    // A second hard link makes the file reachable from outside the folder. Nobody holds the lock
    // at this point, so the refusal comes from the link count alone.
    ASSERT_EQ(::link(QFile::encodeName(folder + QStringLiteral("/.talk-owner.lock")).constData(),
                     QFile::encodeName(temp.file(QStringLiteral("second-link"))).constData()),
              0);
    expectSentence([&] { CaptureAudioJournal::acquireSessionOwnership(folder); },
                   QStringLiteral("Talk session ownership is not a private regular file."));

    test::TempFolder other;
    const QString linked = other.file(QStringLiteral("talk"));
    QDir().mkpath(linked);
    // The lock name is now a link whose target does not exist. Opening must fail rather than
    // follow it and create a file elsewhere.
    ASSERT_TRUE(QFile::link(other.file(QStringLiteral("elsewhere")), linked + QStringLiteral("/.talk-owner.lock")));
    expectSentence([&] { CaptureAudioJournal::acquireSessionOwnership(linked); },
                   QStringLiteral("Could not open Talk session ownership."));
}

} // namespace
} // namespace vellora
