// The capture page asks the service whether Talk is available when it shows
// Talk for a confirmed Pro account, so "Start Talking" comes on by itself.
#include "TalkViewTestSupport.h"

namespace vellora::test {
namespace {

class CaptureTalkAvailability : public TalkWindowFixture {};

TEST_F(CaptureTalkAvailability, ChoosingTalkAsksOnceAndEnablesStartTalking) {
    NotesModel& notes = voiceModel();
    (void)talk();
    notes.navigation().setSection(QStringLiteral("capture"));
    ASSERT_NE(load(notes), nullptr);
    EXPECT_EQ(requestIndex("GET", "voice/availability"), -1) << "Record mode asks nothing";

    waitAndClick(QStringLiteral("segment.talk"));
    ASSERT_TRUE(waitUntil([&] { return requestIndex("GET", "voice/availability") >= 0; }));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* primary = item(QStringLiteral("primaryAction"));
        return primary && primary->isEnabled() && primary->property("text").toString() == QStringLiteral("Start Talking");
    })) << notes.talkAvailability().name().toStdString();
}

} // namespace
} // namespace vellora::test
