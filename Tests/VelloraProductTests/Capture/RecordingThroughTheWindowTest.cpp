#include "RecordingWindowFixture.h"

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// A whole local recording by keys on the offscreen window.
class RecordingThroughTheWindow : public RecordingWindowFixture {};

TEST_F(RecordingThroughTheWindow, CtrlShiftRRecordsTurnsCompactAndStopsIntoANote) {
    installModel();
    load();
    // The page checks the model itself when it is shown.
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    ASSERT_TRUE(item(u"primaryAction"_s)->isEnabled());
    startByKey();
    feed(1.5);
    ASSERT_TRUE(waitUntil([&] { return notes().windowLayout().compact; })) << "the window follows the recording";
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactCaptureView"_s); }));
    EXPECT_TRUE(shown(u"compactMeter"_s));
    EXPECT_TRUE(shown(u"compactStop"_s));
    EXPECT_FALSE(shown(u"capturePage"_s));
    feed(1.5);
    recordKey();
    ASSERT_TRUE(waitUntil([&] { return voice().phase() != VoiceCaptureModel::Phase::capturing; }));
    ASSERT_TRUE(waitUntil([&] { return !notes().windowLayout().compact; }, std::chrono::seconds(60))) << voice().status().toStdString();
    EXPECT_EQ(voice().phase(), VoiceCaptureModel::Phase::saved) << voice().status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !store().list().empty(); }));
}

TEST_F(RecordingThroughTheWindow, WithoutASpeechModelTheKeptRecordingWaitsForOne) {
    load();
    startByKey();
    feed(1.0);
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); }));
    recordKey();
    ASSERT_TRUE(waitUntil([&] { return voice().phase() == VoiceCaptureModel::Phase::failed; }, std::chrono::seconds(60)))
        << voice().status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(u"recordPanel"_s); }));
    ASSERT_TRUE(shown(u"retryRecording"_s));
    EXPECT_FALSE(item(u"retryRecording"_s)->isEnabled()) << "no model is ready";
}

} // namespace
