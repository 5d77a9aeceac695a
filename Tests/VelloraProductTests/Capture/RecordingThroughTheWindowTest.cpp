#include "RecordingTestSupport.h"

#include "QmlTestSupport.h"

#include "VelloraProduct/Window/CompactSession.h"
#include "VelloraProduct/Window/MainWindowSurface.h"
#include "VelloraProduct/Window/NotesWindowView.h"
#include "VelloraProduct/qml/Window/NotesWindowController.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// The window's frame as the controller sets it; nothing else is drawn.
class QuietSurface final : public MainWindowSurface {
public:
    QRect frame() const override { return m_frame; }
    void setFrame(const QRect& frame) override { m_frame = frame; }
    void applyChrome(const WindowChrome&) override {}
    bool isVisible() const override { return true; }
    bool isMinimized() const override { return false; }
    bool isFullScreen() const override { return false; }
    void leaveFullScreen() override {}
    void unminimize() override {}
    void bringFront(bool) override {}
    bool presentsSheet() const override { return false; }
    std::vector<ScreenArea> screens() const override { return {screen}; }
    std::optional<ScreenArea> currentScreen() const override { return screen; }

    QRect m_frame{200, 100, 1000, 640};
    ScreenArea screen{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}};
};

// A whole local recording by keys on the offscreen window: the recording
// model over the synthetic microphone and the sandboxed stand-in helper,
// the window controller turning the window compact and back.
class RecordingThroughTheWindow : public RecordingFixture {
protected:
    void TearDown() override {
        window = nullptr;
        loader.reset();
        controller.reset();
        view.reset();
        RecordingFixture::TearDown();
    }

    void load() {
        notes().setSection(u"capture"_s);
        view = std::make_unique<NotesWindowView>(notes());
        controller = std::make_unique<NotesWindowController>(
            notes(), std::make_unique<QuietSurface>(), std::nullopt, nullptr,
            [this] { return CompactSession::running(notes()); });
        loader = std::make_unique<QmlLoader>();
        window = qobject_cast<QQuickWindow*>(
            loader->create(u"Vellora.Product"_s, u"MainWindow"_s, {{u"view"_s, QVariant::fromValue(view.get())}}));
        ASSERT_NE(window, nullptr);
        window->resize(1000, 640);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        window->requestActivate();
        waitUntil([&] { return window->isActive(); });
        QTest::qWait(50);
    }

    QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(findByName(window, name)); }
    bool shown(const QString& name) const {
        QQuickItem* found = item(name);
        if (!found || !found->isVisible()) return false;
        for (QQuickItem* up = found; up; up = up->parentItem())
            if (up->opacity() == 0 || !up->isVisible()) return false;
        return true;
    }
    // Ctrl+Shift+R, then the microphone is listening.
    void startByKey() {
        recordKey();
        ASSERT_TRUE(waitUntil([&] { return microphone.running(); })) << voice().status().toStdString();
    }
    void recordKey() {
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
    }

    void clickItem(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        clickCentre(window, target);
    }
    QString toastAction() const { return view->toast().value(u"action"_s).toString(); }
    // The one saved note is the library's selection, open in the editor.
    void expectSavedNoteInTheEditor() {
        ASSERT_TRUE(waitUntil([&] { return notes().selection().has_value(); })) << voice().status().toStdString();
        ASSERT_EQ(notes().notes().size(), 1u);
        EXPECT_EQ(*notes().selection(), notes().notes().front().id);
        EXPECT_EQ(notes().section(), u"notes"_s);
        EXPECT_TRUE(waitUntil([&] { return shown(u"editorPage"_s); }));
    }

    std::unique_ptr<NotesWindowView> view;
    std::unique_ptr<NotesWindowController> controller;
    std::unique_ptr<QmlLoader> loader;
    QQuickWindow* window = nullptr;
};

TEST_F(RecordingThroughTheWindow, CtrlShiftRRecordsTurnsCompactAndStopsIntoANote) {
    installModel();
    runTask(voice().checkModel());
    ASSERT_TRUE(voice().modelReady()) << voice().modelStatus().toStdString();
    load();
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
    // Saved from the compact window: its note opens by itself, and the page
    // stays on it when the full window returns.
    expectSavedNoteInTheEditor();
    EXPECT_EQ(toastAction(), QString()) << "the compact path's toast has no button";
}

TEST_F(RecordingThroughTheWindow, OpenOnTheSavedToastOpensTheNote) {
    installModel();
    runTask(voice().checkModel());
    ASSERT_TRUE(voice().modelReady()) << voice().modelStatus().toStdString();
    load();
    startByKey();
    feed(1.5);
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); }));
    // Stop and Save, then Show Library while the helper transcribes (its
    // sandboxed start alone outlasts the two clicks): the note is saved
    // while the window is full.
    clickItem(u"compactStop"_s);
    ASSERT_EQ(voice().phase(), VoiceCaptureModel::Phase::transcribing) << voice().status().toStdString();
    clickItem(u"showLibrary"_s);
    ASSERT_TRUE(notes().windowLayout().isFull());
    ASSERT_TRUE(waitUntil([&] { return shown(u"toastAction"_s); }, std::chrono::seconds(60)))
        << voice().status().toStdString();
    EXPECT_EQ(toastAction(), u"Open"_s);
    EXPECT_FALSE(notes().selection()) << "nothing opens before Open";
    clickItem(u"toastAction"_s);
    expectSavedNoteInTheEditor();
    EXPECT_FALSE(view->toastText()) << "the toast leaves at once";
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
