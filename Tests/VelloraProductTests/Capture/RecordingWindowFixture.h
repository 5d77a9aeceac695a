#pragma once

#include "VelloraProductTests/Recording/RecordingTestSupport.h"

#include "Artefacts.h"
#include "QmlTestSupport.h"
#include "QmlWindowFixture.h"
#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "VelloraProduct/Presenters/Window/CompactSession.h"
#include "VelloraProduct/Presenters/Window/MainWindowSurface.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/Presenters/Window/NotesWindowController.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace vellora::test {

using namespace Qt::StringLiterals;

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

// The whole application window offscreen over a local library whose
// recording model records from the synthetic microphone and transcribes with
// the sandboxed stand-in helper; the window controller turns the window
// compact and back. Nothing is checked or started before load(): the window
// runs what it runs at launch.
class RecordingWindowFixture : public RecordingFixture, public QmlWindowFixture {
protected:
    void TearDown() override {
        closeWindow();
        RecordingFixture::TearDown();
    }

    void load() {
        notes().navigation().setSection(u"capture"_s);
        view = std::make_unique<NotesWindowView>(notes());
        controller = std::make_unique<NotesWindowController>(notes(), std::make_unique<QuietSurface>(), std::nullopt, nullptr,
                                                             [this] { return CompactSession::running(notes()); });
        ASSERT_NE(loadMainWindow(*this, *view), nullptr);
    }
    // The window loads with the model installed and the transcription
    // helper gone: the helper at `path` below the test's folder is there
    // when the model is made (which checks it), then taken away.
    void loadWithoutTheHelper(const QString& path) {
        helperPath = folder.file(path);
        QDir().mkpath(QFileInfo(helperPath).path());
        ASSERT_TRUE(QFile::copy(binaryPath(u"tools/fake-whisper-cli"_s), helperPath));
        installModel();
        (void)notes();
        ASSERT_TRUE(QFile::remove(helperPath));
        load();
    }
    // The window goes (its warnings fail the test), then its controller and view.
    void closeWindow() {
        QmlWindowFixture::closeWindow();
        controller.reset();
        view.reset();
    }

    // Ctrl+Shift+R, then the microphone is listening.
    void startByKey() {
        recordKey();
        ASSERT_TRUE(waitUntil([&] { return microphone.running(); })) << voice().status().toStdString();
    }
    void recordKey() { key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier); }

    // Saves the window in every appearance, each once it is drawn and still.
    void saveAppearances(const QString& area, const QString& name) {
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            settle();
            EXPECT_TRUE(saveArtefact(window, area, name, appearance));
        }
        artefactAppearances().front().apply();
        settle();
    }
    // The role and name a screen reader meets on the item.
    std::pair<QAccessible::Role, QString> accessible(const QString& name) const {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item(name));
        if (!face) return {QAccessible::NoRole, QString()};
        return {face->role(), face->text(QAccessible::Name)};
    }

    std::unique_ptr<NotesWindowView> view;
    std::unique_ptr<NotesWindowController> controller;
};

} // namespace vellora::test
