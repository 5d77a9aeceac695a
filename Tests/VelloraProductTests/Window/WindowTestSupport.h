#pragma once

#include "VelloraProductTests/Notes/NotesTestSupport.h"

#include "QmlTestSupport.h"
#include "QmlWindowFixture.h"
#include "QmlWindowHarness.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/MainWindowSurface.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/Presenters/Window/NotesWindowController.h"

#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <functional>

namespace vellora::test {

// The application's main window around a window view, loaded by the harness.
inline QQuickWindow* openMainWindow(QmlWindowHarness& harness, NotesWindowView& view, QSize size = {1000, 640}) {
    return harness.openWindow(QStringLiteral("Vellora.Product"), QStringLiteral("MainWindow"),
                              {{QStringLiteral("window"), QVariant::fromValue(&view)}}, size);
}
inline QQuickWindow* loadMainWindow(QmlWindowFixture& fixture, NotesWindowView& view, QSize size = {1000, 640}) {
    return fixture.loadWindow(QStringLiteral("Vellora.Product"), QStringLiteral("MainWindow"),
                              {{QStringLiteral("window"), QVariant::fromValue(&view)}}, size);
}

// A window that only records what the controller does to it: its frame,
// chrome and state, with one 1920 × 1080 screen whose top 32 points are a
// panel.
class StandInSurface final : public MainWindowSurface {
public:
    QRect frame() const override { return m_frame; }
    void setFrame(const QRect& frame) override { m_frame = frame; }
    void applyChrome(const WindowChrome& chrome) override { this->chrome = chrome; }
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return iconified; }
    bool isFullScreen() const override { return fullScreen; }
    void leaveFullScreen() override { ++leaveFullScreenRequests; }
    void unminimize() override { iconified = false; }
    void bringFront(bool activate) override {
        visible = true;
        iconified = false;
        ++broughtFront;
        if (activate) ++activations;
    }
    bool presentsSheet() const override { return sheet; }
    std::vector<ScreenArea> screens() const override { return {screen}; }
    std::optional<ScreenArea> currentScreen() const override { return screen; }

    // The window leaves full screen, as the platform reports it.
    void finishLeavingFullScreen() {
        fullScreen = false;
        Q_EMIT fullScreenLeft();
    }
    void endSheet() {
        sheet = false;
        Q_EMIT sheetEnded();
    }
    void minimize() {
        iconified = true;
        Q_EMIT MainWindowSurface::minimized();
    }

    QRect m_frame{200, 100, 1000, 640};
    WindowChrome chrome = WindowChrome::of(WindowLayout::full());
    ScreenArea screen{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}};
    bool visible = true;
    bool iconified = false;
    bool fullScreen = false;
    bool sheet = false;
    int leaveFullScreenRequests = 0;
    int broughtFront = 0;
    int activations = 0;
};

// The application's window as a window manager treats it: a change of its
// chrome unmaps it and maps it again a moment later, so that it draws no
// frame while it is laid out for its new size.
class RemappingSurface final : public MainWindowSurface {
public:
    explicit RemappingSurface(QQuickWindow& window) : m_window(window), m_inner(window) {
        connect(&m_inner, &MainWindowSurface::fullScreenLeft, this, &MainWindowSurface::fullScreenLeft);
        connect(&m_inner, &MainWindowSurface::minimized, this, &MainWindowSurface::minimized);
        connect(&m_inner, &MainWindowSurface::sheetEnded, this, &MainWindowSurface::sheetEnded);
    }
    QRect frame() const override { return m_inner.frame(); }
    void setFrame(const QRect& frame) override { m_inner.setFrame(frame); }
    void applyChrome(const WindowChrome& chrome) override {
        m_inner.applyChrome(chrome);
        m_window.hide();
        QTimer::singleShot(30, &m_window, [window = &m_window] { window->show(); });
    }
    bool isVisible() const override { return m_inner.isVisible(); }
    bool isMinimized() const override { return m_inner.isMinimized(); }
    bool isFullScreen() const override { return m_inner.isFullScreen(); }
    void leaveFullScreen() override { m_inner.leaveFullScreen(); }
    void unminimize() override { m_inner.unminimize(); }
    void bringFront(bool activate) override { m_inner.bringFront(activate); }
    bool presentsSheet() const override { return m_inner.presentsSheet(); }
    std::vector<ScreenArea> screens() const override { return m_inner.screens(); }
    std::optional<ScreenArea> currentScreen() const override { return m_inner.currentScreen(); }

private:
    QQuickWindow& m_window;
    QuickWindowSurface m_inner;
};

// The user drags the full window's edge every few milliseconds while
// `full` holds, so that the window is laid out for a new size on many turns
// of whatever else happens.
class EdgeDragging {
public:
    EdgeDragging(QQuickWindow& window, std::function<bool()> full) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &window, full = std::move(full)] {
            const QSize least = NotesWindowController::fullMinimum;
            if (!full() || window.width() < least.width()) return;
            m_wider = !m_wider;
            window.resize(least.width() + (m_wider ? 47 : 40), least.height() + (m_wider ? 45 : 40));
        });
        m_timer.start(3);
    }

private:
    QTimer m_timer;
    bool m_wider = false;
};

// A local-library notes model with a controller over a stand-in window and
// a session the test sets.
class WindowControllerFixture : public NotesFixture {
protected:
    NotesWindowController& makeController(std::optional<QRect> saved = std::nullopt) {
        NotesModel& notes = localModel();
        if (saved)
            defaults->setValue(autosaveName, QVariantMap{{QStringLiteral("x"), saved->x()},
                                                         {QStringLiteral("y"), saved->y()},
                                                         {QStringLiteral("width"), saved->width()},
                                                         {QStringLiteral("height"), saved->height()}});
        auto owned = std::make_unique<StandInSurface>();
        surface = owned.get();
        controller = std::make_unique<NotesWindowController>(notes, std::move(owned), autosaveName, defaults.get(),
                                                             [this] { return session; });
        return *controller;
    }

    QRect storedFrame() const {
        const QVariantMap saved = defaults->value(autosaveName).toMap();
        return {saved.value(QStringLiteral("x")).toInt(), saved.value(QStringLiteral("y")).toInt(),
                saved.value(QStringLiteral("width")).toInt(), saved.value(QStringLiteral("height")).toInt()};
    }

    void TearDown() override {
        controller.reset();
        NotesFixture::TearDown();
    }

    const QString autosaveName = QStringLiteral("com.example.vellora.mainWindow");
    std::optional<RunningSession> session;
    StandInSurface* surface = nullptr;
    std::unique_ptr<NotesWindowController> controller;
};

// The real main window loaded offscreen around a notes model and a window
// view, over a notes fixture (`Base`); a QML warning fails the test.
template <typename Base>
class LoadedWindowOn : public Base, public QmlWindowFixture {
protected:
    void TearDown() override {
        closeWindow();
        Base::TearDown();
    }

    // `scheduler`, when given, runs the view's delayed work.
    QQuickWindow* load(NotesModel& notes, NotesWindowFixture fixture = {}, QSize size = {1000, 640},
                       NotesWindowView::Scheduler scheduler = {}) {
        closeWindow();
        view = std::make_unique<NotesWindowView>(notes, std::move(fixture));
        if (scheduler) view->setScheduler(std::move(scheduler));
        if (!loadMainWindow(*this, *view, size)) return nullptr;
        // The first appearance loads the library (or confirms the account).
        waitUntil([&] { return !notes.loading() && !notes.busy(); });
        settle();
        return window;
    }

    // The window goes (its warnings fail the test), then its view.
    void closeWindow() {
        QmlWindowFixture::closeWindow();
        view.reset();
    }

    std::unique_ptr<NotesWindowView> view;
};

class LoadedWindowFixture : public LoadedWindowOn<WindowControllerFixture> {};

} // namespace vellora::test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE
