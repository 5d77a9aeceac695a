#include "CloudRecordingTestSupport.h"

#include <QProcess>

namespace vellora::test {
namespace {

using Phase = CloudRecordModel::Phase;

class CloudRecordCrash : public CloudRecordFixture {};

// The child dies after its note request left and before the answer could
// link the note: the relaunched model finds the finished record without a
// note, and its saving repeats the same key, which the library answers once.
TEST_F(CloudRecordCrash, ASaveCutOffBeforeTheLinkIsRepeatedUnderTheSameKey) {
    cloudNotes.holdCreatedAnswers(std::chrono::seconds(30));
    QUrl base = fake.baseUrl();
    base.setPath(u"/api/v1/"_s);
    QProcess child;
    child.start(QStringLiteral(CLOUD_RECORD_CHILD), {base.toString(), folder.path(), recordToken});
    ASSERT_TRUE(child.waitForStarted(10'000));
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
