#include "CloudRecordingTestSupport.h"

#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Models/Talk/TalkRecoverySweep.h"

#include <QJsonDocument>
#include <QProcess>

namespace vellora::test {
namespace {

using Phase = CloudRecordModel::Phase;

class CloudRecordCrash : public CloudRecordFixture {
protected:
    // Starts the child against this fixture's fake and data folder.
    void startChild(QProcess& child, QStringList mode = {}) {
        child.start(QStringLiteral(CLOUD_RECORD_CHILD),
                    QStringList{fakeServiceBase(fake).toString(), folder.path(), recordToken} + mode);
        ASSERT_TRUE(child.waitForStarted(10'000));
    }
};

// The child dies while capturing: the relaunched application's sweep closes
// the session once, as interrupted and with the seconds the ledger kept, and
// the record, its words on disk only up to the last write, says it was cut off.
TEST_F(CloudRecordCrash, ARecordingKilledWhileCapturingIsClosedOnceByTheNextSweep) {
    QProcess child;
    startChild(child, {u"capture"_s});
    QString said;
    ASSERT_TRUE(waitUntil(
        [&] {
            said += QString::fromUtf8(child.readAllStandardOutput());
            return said.contains(u'\n');
        },
        std::chrono::seconds(30)))
        << said.toStdString() << " exit " << child.exitCode();
    ASSERT_TRUE(said.startsWith(u"capturing "_s)) << said.toStdString();
    const QString localID = said.mid(10).trimmed();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10'000));
    EXPECT_TRUE(requests("POST", "/close").empty()) << "the child closed nothing";

    const QString sessionID = QString::fromLatin1(FakeRealtimeRoutes::sessionID);
    const auto kept = notes->openCloudVoice().entry(sessionID);
    ASSERT_TRUE(kept) << "the ledger holds the session the child opened";
    const double seconds = kept->reportedSeconds();
    EXPECT_GE(seconds, 15);

    runTask(notes->cloudTalk().finishOpenSessions());
    const auto closes = requests("POST", "/close");
    ASSERT_EQ(closes.size(), 1u);
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(closes.front().body)).object();
    EXPECT_EQ(body.value(u"reason"_s).toString(), TalkRecoverySweep::sessionReason);
    EXPECT_DOUBLE_EQ(body.value(u"reportedSeconds"_s).toDouble(), std::round(seconds * 10) / 10) << closes.front().body;
    EXPECT_FALSE(notes->openCloudVoice().entry(sessionID));
    EXPECT_TRUE(realtime.openOperations().empty());
    runTask(notes->cloudTalk().finishOpenSessions());
    EXPECT_EQ(requests("POST", "/close").size(), 1u) << "closed once";

    runTask(model().refreshHistory());
    ASSERT_EQ(model().liveRecords().size(), 1u);
    EXPECT_EQ(model().liveRecords().front().id, localID);
    runTask(model().select(model().liveRecords().front()));
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), u"This recording was interrupted before it finished."_s);
}

// The child dies after its note request left and before the answer could
// link the note: the relaunched model finds the finished record without a
// note, and its saving repeats the same key, which the library answers once.
TEST_F(CloudRecordCrash, ASaveCutOffBeforeTheLinkIsRepeatedUnderTheSameKey) {
    cloudNotes.holdCreatedAnswers(std::chrono::seconds(30));
    QProcess child;
    startChild(child);
    ASSERT_TRUE(waitUntil([&] { return !requests("POST", "/api/v1/notes").empty(); }, std::chrono::seconds(30)))
        << child.readAllStandardOutput().toStdString() << " exit " << child.exitCode();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10'000));
    ASSERT_EQ(cloudNotes.notes().size(), 1u) << "the note exists, unlinked";
    cloudNotes.holdCreatedAnswers(std::chrono::milliseconds(0));

    runTask(model().refreshHistory());
    ASSERT_EQ(model().liveRecords().size(), 1u);
    runTask(model().select(model().liveRecords().front()));
    EXPECT_EQ(model().status(), u"The transcript is kept on this computer; the note was not saved yet."_s);
    runTask(model().retrySaveNote());
    EXPECT_EQ(model().phase(), Phase::saved) << model().status().toStdString();
    const auto posts = requests("POST", "/api/v1/notes");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].header("Idempotency-Key"), posts[1].header("Idempotency-Key"));
    EXPECT_EQ(cloudNotes.notes().size(), 1u);
    ASSERT_TRUE(model().live() && model().live()->noteID);
    EXPECT_EQ(*model().live()->noteID, cloudNotes.notes().front().value(u"id"_s).toString());
}

} // namespace
} // namespace vellora::test
