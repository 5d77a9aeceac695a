#include "LocalTalkTestSupport.h"

#include "VelloraSupport/Utf8.h"

#include <QCryptographicHash>

namespace vellora::test {
namespace {

using Phase = LocalTalkCoordinator::Phase;

QString hashed(const QString& text) {
    return QStringLiteral("<hash:")
        + QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(12))
        + QStringLiteral(">");
}

// A conversation that was stopped with spoken turns still waiting for text.
class LocalTalkPumpTest : public LocalTalkFixture {
protected:
    void begin(Phase phase = Phase::stopping) {
        access().showNewSession();
        journal = access().begin(phase, false);
        epochFolder = access().sourceDirectory(talk().session()->id, access().epoch()->id);
    }
    void pumpToEnd() {
        access().kickPump();
        runTask(access().pumpEnded(), std::chrono::seconds(60));
    }
    VoiceTalkTurn stored(const QString& id) { return store().talkTurn(talk().session()->id, id); }

    std::shared_ptr<CaptureAudioJournal> journal;
    QString epochFolder;
};

TEST_F(LocalTalkPumpTest, startsNothingOutsideListeningAndStopping) {
    begin(Phase::paused);
    const VoiceTalkTurn turn = spokenTurn(*journal);
    access().pendingASR() = {turn.id};
    for (const Phase phase : {Phase::ready, Phase::paused, Phase::failed}) {
        access().setPhase(phase);
        access().kickPump();
        EXPECT_FALSE(access().hasPumpTask());
        EXPECT_FALSE(talk().working());
    }
    EXPECT_EQ(access().pendingASR(), QStringList{turn.id});
    EXPECT_EQ(stored(turn.id).state, VoiceTalkTurnState::transcribing);
}

class SpokenTranscriptTest : public LocalTalkPumpTest {
protected:
    SpokenTranscriptTest() { speechDirective = "say=Buy-milk"; }
};

TEST_F(SpokenTranscriptTest, transcribesOldestFirstOnceEachOnTheRealRuntimeAndRemovesEveryExport) {
    readySpeech();
    begin();
    const VoiceTalkTurn older = spokenTurn(*journal, 0.6);
    const VoiceTalkTurn newer = spokenTurn(*journal, 0.4);
    access().pendingASR() = {older.id, newer.id};
    pumpToEnd();

    EXPECT_TRUE(access().pendingASR().isEmpty());
    for (const VoiceTalkTurn& turn : {older, newer}) {
        const VoiceTalkTurn now = stored(turn.id);
        EXPECT_EQ(now.state, VoiceTalkTurnState::finalized);
        EXPECT_EQ(now.transcript->text, QStringLiteral("Buy-milk"));
    }
    const QStringList lines = talkLinesStarting(QStringLiteral("Talk turn transcribed: "));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Talk turn transcribed: turn=") + hashed(older.id) + QStringLiteral(" ms=")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Talk turn transcribed: turn=") + hashed(newer.id) + QStringLiteral(" ms=")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" characters=8 words=1"))) << lines[0].toStdString();
    EXPECT_TRUE(wavesIn(epochFolder).isEmpty()) << wavesIn(epochFolder).join(u' ').toStdString();
    EXPECT_EQ(talk().status(), QStringLiteral("Transcribing on this computer\u2026"));
    EXPECT_FALSE(talk().working());
    EXPECT_TRUE(access().needsOrganization());
}

class EmptyTranscriptTest : public LocalTalkPumpTest {
protected:
    EmptyTranscriptTest() { speechDirective = "mode=empty"; }
};

TEST_F(EmptyTranscriptTest, storesTheEmptyTranscriptAndCountsNothing) {
    readySpeech();
    begin();
    const VoiceTalkTurn turn = spokenTurn(*journal);
    access().pendingASR() = {turn.id};
    pumpToEnd();
    const VoiceTalkTurn now = stored(turn.id);
    EXPECT_EQ(now.state, VoiceTalkTurnState::finalized);
    EXPECT_EQ(now.transcript->text, QString());
    const QStringList lines = talkLinesStarting(QStringLiteral("Talk turn transcribed: "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" characters=0 words=0"))) << lines[0].toStdString();
}

struct FailureCase : NamedCase {
    QString unit;           // one user-perceived character
    qsizetype keptCharacters;
};

class FailedTranscription : public LocalTalkPumpTest, public ::testing::WithParamInterface<FailureCase> {};

// The turn keeps the first 800 characters of a 1,000-character sentence
// (fewer where 800 would not fit the store's 1,024-byte bound on reasons);
// the status shows all of it; each entry is tried once and every export is
// removed, after a failure as after a success.
TEST_P(FailedTranscription, keepsTheSentencesStartInTheTurnAndShowsAllOfIt) {
    begin();
    const VoiceTalkTurn next = spokenTurn(*journal);
    const VoiceTalkTurn failing = spokenTurn(*journal);
    QString sentence;
    for (int i = 0; i < 1'000; ++i) sentence += GetParam().unit;
    QStringList exported;
    access().setTranscriber([&](QString audioFile, QString language) -> QCoro::Task<QString> {
        exported.append(audioFile);
        EXPECT_TRUE(QFile::exists(audioFile));
        EXPECT_EQ(language, QStringLiteral("en"));
        if (exported.size() == 2) throw Error(sentence);
        co_return QStringLiteral("first");
    });
    access().pendingASR() = {next.id, failing.id};
    pumpToEnd();
    EXPECT_EQ(talk().status(), sentence);

    ASSERT_EQ(exported.size(), 2);
    const VoiceTalkTurn failed = stored(failing.id);
    EXPECT_EQ(failed.state, VoiceTalkTurnState::failed);
    ASSERT_TRUE(failed.reason.has_value());
    EXPECT_EQ(utf8::graphemeCount(*failed.reason), GetParam().keptCharacters);
    EXPECT_TRUE(sentence.startsWith(*failed.reason));
    EXPECT_EQ(stored(next.id).transcript->text, QStringLiteral("first"));
    EXPECT_TRUE(wavesIn(epochFolder).isEmpty()) << wavesIn(epochFolder).join(u' ').toStdString();
    const QStringList errors = talkLinesStarting(QStringLiteral("Talk transcription failed: turn=") + hashed(failing.id));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral(" ms=")));
}

INSTANTIATE_TEST_SUITE_P(Sentences, FailedTranscription,
                         ::testing::Values(FailureCase{{"latin"}, QStringLiteral("a"), 800},
                                           // e and a combining accent: 3 bytes a character.
                                           FailureCase{{"accented"}, QStringLiteral("e\u0301"), 341}),
                         caseName);

TEST_F(LocalTalkPumpTest, aTurnWithoutSavedAudioFailsAsMissingAndTheStatusSaysSo) {
    begin();
    const VoiceTalkEpoch epoch = *access().epoch();
    const VoiceTalkTurn reserved = store().reserveTalkAudioTurn(talk().session()->id, newID(), epoch.id, epoch.ownerToken,
                                                                journal->appendedBytes(), newID());
    access().pendingASR() = {reserved.id};
    pumpToEnd();
    EXPECT_EQ(stored(reserved.id).state, VoiceTalkTurnState::failed);
    EXPECT_EQ(*stored(reserved.id).reason, QStringLiteral("This Talk source could not be found."));
    EXPECT_EQ(talk().status(), QStringLiteral("This Talk source could not be found."));
    EXPECT_TRUE(talkLinesStarting(QStringLiteral("Talk transcription failed: turn=") + hashed(reserved.id)).size() == 1);
}

TEST_F(LocalTalkPumpTest, theWarmUpFlagIsClearedWithoutWarmingWhileStoppingAndWarmsWhileListening) {
    readySpeech();
    begin(Phase::stopping);
    access().needsSpeechPrewarm() = true;
    pumpToEnd();
    EXPECT_FALSE(access().needsSpeechPrewarm());
    EXPECT_FALSE(runTask(voice().speechRuntimeIsLoaded()));

    access().setPhase(Phase::listening);
    access().needsSpeechPrewarm() = true;
    pumpToEnd();
    EXPECT_FALSE(access().needsSpeechPrewarm());
    EXPECT_TRUE(runTask(voice().speechRuntimeIsLoaded()));
    EXPECT_FALSE(talk().working());
}

} // namespace
} // namespace vellora::test
