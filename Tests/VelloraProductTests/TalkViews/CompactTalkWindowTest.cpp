// A cloud conversation in the compact capture window, by real clicks and
// keys: started on the capture page, shown compact as it goes live, and
// ended there; the engine on the scripted peer against the fake service, the
// window controller following the running session as the application's does.
#include "TalkViewTestSupport.h"

#include "AccessibilityEvents.h"

#include "VelloraProduct/Presenters/Window/NotesWindowController.h"

#include <QAccessible>
#include <algorithm>

namespace vellora::test {
namespace {

using Phase = CloudTalkModel::Phase;

class CompactTalkWindow : public TalkWindowFixture {
protected:
    void TearDown() override {
        controller.reset();
        TalkWindowFixture::TearDown();
    }

    // Start Talking on the capture page, then the first event: the window
    // turns compact for the live conversation.
    CloudTalkModel& liveInTheCompactWindow() {
        CloudTalkModel& engine = talk();
        model->navigation().setSection(QStringLiteral("capture"));
        EXPECT_NE(load(*model), nullptr);
        if (!window) return engine;
        controller =
            std::make_unique<NotesWindowController>(*model, std::make_unique<StandInSurface>(), std::nullopt, nullptr, nullptr);
        // Talk on the capture page; its start-up asks for Talk's availability,
        // which enables Start Talking.
        waitAndClick(QStringLiteral("segment.talk"));
        EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("primaryAction")) == QStringLiteral("Start Talking"); }));
        waitAndClick(QStringLiteral("primaryAction"));
        EXPECT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
        if (!*peer) return engine;
        deliver(R"({"type":"session.started","session":{"id":"provider-1"}})");
        EXPECT_TRUE(waitUntil([&] { return engine.phase() == Phase::live; }));
        // The window follows the live conversation as it follows a recording.
        EXPECT_TRUE(waitUntil([&] { return model->windowLayout() == WindowLayout::compactFor(CaptureKind::talk); }));
        EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("compactCaptureView")); }));
        // The compact timer counts with the conversation's clock.
        *now = now->addSecs(5);
        EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("compactTimer")) == QStringLiteral("0:05"); }))
            << textOf(QStringLiteral("compactTimer")).toStdString();
        return engine;
    }

    int closeRequests() const {
        int count = 0;
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path.ends_with("/close")) ++count;
        return count;
    }

    // The conversation ended through its own close, which reached the fake
    // once; the window is full again.
    void expectEndedOnce(CloudTalkModel& engine) {
        ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::ended; }, std::chrono::seconds(20)))
            << engine.status().toStdString();
        runEventsFor(std::chrono::milliseconds(300));
        EXPECT_EQ(realtime.acceptedCloses(), 1);
        EXPECT_EQ(closeRequests(), 1);
        EXPECT_TRUE(waitUntil([&] { return model->windowLayout().isFull(); }));
    }

    void saveCompactAppearances(const QString& name) {
        const QSize before = window->size();
        window->resize(420, 400);
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            QTest::mouseMove(window, QPoint(window->width() / 2, 100));
            settleLayout(window);
            saveArtefact(window, QStringLiteral("talk"), name, appearance);
        }
        artefactAppearances().front().apply();
        window->resize(before);
        settleLayout(window);
    }

    std::unique_ptr<NotesWindowController> controller;
};

TEST_F(CompactTalkWindow, ShowsTheLiveConversationAndEndEndsItOnce) {
    CloudTalkModel& engine = liveInTheCompactWindow();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(item(QStringLiteral("compactTitle"))->property("title").toString(), QStringLiteral("Talk"));
    EXPECT_EQ(textOf(QStringLiteral("compactTimer")), QStringLiteral("0:05"));
    EXPECT_TRUE(shown(QStringLiteral("compactPlaceholder")));

    // The timer follows the conversation's own clock.
    *now = now->addSecs(75);
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("compactTimer")) == QStringLiteral("1:20"); }))
        << textOf(QStringLiteral("compactTimer")).toStdString();
    EXPECT_FALSE(engine.status().isEmpty());
    EXPECT_EQ(textOf(QStringLiteral("compactTalkStatus")), engine.status());

    // The conversation's lines replace the placeholder; a screen reader
    // finds each line and the status, and hears a new line.
    AccessibilityEvents events;
    const auto element = [&](const QString& name) -> std::optional<AccessibleElement> {
        const std::vector<AccessibleElement> tree = accessibleTree(window);
        const auto found = std::find_if(tree.begin(), tree.end(), [&](const AccessibleElement& e) { return e.name == name; });
        if (found == tree.end()) return std::nullopt;
        return *found;
    };
    deliver(R"({"type":"session.input_transcript.delta","delta":"What did I buy?"})");
    deliver(R"({"type":"session.output_transcript.delta","delta":"Milk."})");
    ASSERT_TRUE(waitUntil([&] {
        auto* timeline = findByName(window, QStringLiteral("compactTimeline"));
        return timeline && timeline->property("count").toInt() == 2;
    }));
    EXPECT_FALSE(shown(QStringLiteral("compactPlaceholder")));
    ASSERT_TRUE(waitUntil([&] { return element(QStringLiteral("Vellora: Milk.")).has_value(); }));
    for (const QString& line : {QStringLiteral("You: What did I buy?"), QStringLiteral("Vellora: Milk.")}) {
        const auto found = element(line);
        ASSERT_TRUE(found) << line.toStdString();
        EXPECT_EQ(found->role, QAccessible::StaticText);
        const auto posted = events.of(found->object);
        EXPECT_NE(std::find(posted.begin(), posted.end(), QAccessible::NameChanged), posted.end()) << line.toStdString();
    }
    const auto shownStatus = element(engine.status());
    ASSERT_TRUE(shownStatus) << engine.status().toStdString();
    EXPECT_EQ(shownStatus->object, item(QStringLiteral("compactTalkStatus")));
    EXPECT_EQ(shownStatus->role, QAccessible::StaticText);

    // Mute on the running conversation.
    ASSERT_TRUE(shown(QStringLiteral("compactMute")));
    EXPECT_EQ(textOf(QStringLiteral("compactMute")), QStringLiteral("Mute"));
    const QString listening = engine.status();
    events.clear();
    waitAndClick(QStringLiteral("compactMute"));
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(QStringLiteral("session.input_audio.mute")); }));
    deliver(R"({"type":"session.input_audio.muted"})");
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("compactMute")) == QStringLiteral("Unmute"); }));
    // The muted sentence is read whole, on its own line above the controls.
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("compactTalkStatus")).startsWith(QStringLiteral("Muted")); }));
    settleLayout(window);
    QQuickItem* status = item(QStringLiteral("compactTalkStatus"));
    EXPECT_TRUE(shown(QStringLiteral("compactTalkStatus")));
    EXPECT_EQ(textOf(QStringLiteral("compactTalkStatus")), engine.status());
    EXPECT_FALSE(status->property("truncated").toBool());
    EXPECT_LE(status->property("contentHeight").toReal(), status->height() + 0.5) << "no line is cut";
    const QRectF statusBox = status->mapRectToScene(QRectF(0, 0, status->width(), status->height()));
    QQuickItem* mute = item(QStringLiteral("compactMute"));
    EXPECT_LE(statusBox.bottom(), mute->mapToScene(QPointF(0, 0)).y()) << "above Mute and End";
    EXPECT_LE(statusBox.right(), window->width());
    ASSERT_TRUE(waitUntil([&] { return engine.status() != listening && element(engine.status()).has_value(); }))
        << engine.status().toStdString();
    const auto muted = events.of(status);
    EXPECT_NE(std::find(muted.begin(), muted.end(), QAccessible::NameChanged), muted.end()) << "the muted status is announced";
    saveCompactAppearances(QStringLiteral("compact-talk-live"));

    EXPECT_EQ(textOf(QStringLiteral("compactStop")), QStringLiteral("End"));
    waitAndClick(QStringLiteral("compactStop"));
    expectEndedOnce(engine);
}

TEST_F(CompactTalkWindow, CtrlShiftREndsTheConversation) {
    CloudTalkModel& engine = liveInTheCompactWindow();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("compactStop")); }));
    key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    expectEndedOnce(engine);
}

} // namespace
} // namespace vellora::test
