/*
 * Wraps the application's window for the controller and turns Qt's state changes into three
 * events: full screen left, minimized and sheet ended. The events are edges: the constructor
 * records the starting state, and each handler compares the new state with the stored one. The
 * window is held by a QPointer, so calls on it are skipped once it is destroyed. applyChrome sets
 * only flags and size bounds; the caller places the frame afterwards.
 */
#include "VelloraProduct/Presenters/Window/MainWindowSurface.h"

#include "VelloraProduct/Presenters/Window/WindowMode.h"

#include <QGuiApplication>
#include <QWindow>
#include <QQuickWindow>
#include <QScreen>

namespace vellora {

namespace {
// Qt's bound for an unlimited window size.
constexpr int unlimited = (1 << 24) - 1;
} // namespace

WindowChrome WindowChrome::of(const WindowLayout& layout) {
    if (!layout.compact) return {false, QSize(800, 520), QSize(unlimited, unlimited)};
    // An equal minimum and maximum are what fix the compact size.
    const QSize size = WindowGeometry::compactSize(layout.kind).toSize();
    return {true, size, size};
}

QuickWindowSurface::QuickWindowSurface(QQuickWindow& window) : m_window(&window), m_lastStates(window.windowStates()) {
    connect(&window, &QWindow::windowStateChanged, this, [this] {
        const Qt::WindowStates states = m_window->windowStates();
        const Qt::WindowStates before = m_lastStates;
        // Stored before the signals go out, so a handler that changes the state again is compared
        // with the right one. Going from full screen straight to minimized emits both,
        // fullScreenLeft first.
        m_lastStates = states;
        if (before.testFlag(Qt::WindowFullScreen) && !states.testFlag(Qt::WindowFullScreen)) Q_EMIT fullScreenLeft();
        if (!before.testFlag(Qt::WindowMinimized) && states.testFlag(Qt::WindowMinimized)) Q_EMIT minimized();
    });
    // The view announces its sheets through `presentsSheet`.
    const int index = window.metaObject()->indexOfProperty("presentsSheet");
    // The property is found by name at run time. Without it, or without its notify signal, no
    // sheetEnded is emitted.
    if (index >= 0) {
        const QMetaProperty property = window.metaObject()->property(index);
        if (property.hasNotifySignal()) {
            // Looked up by its signature, so a renamed slot needs this string changed too.
            const int slot = metaObject()->indexOfMethod("sheetStateChanged()");
            if (slot >= 0) QMetaObject::connect(&window, property.notifySignalIndex(), this, slot);
        }
    }
    m_sheetUp = presentsSheet();
}

void QuickWindowSurface::sheetStateChanged() {
    const bool up = presentsSheet();
    if (m_sheetUp && !up) Q_EMIT sheetEnded();
    m_sheetUp = up;
}

QRect QuickWindowSurface::frame() const { return m_window ? m_window->geometry() : QRect(); }

void QuickWindowSurface::setFrame(const QRect& frame) {
    if (m_window) m_window->setGeometry(frame);
}

void QuickWindowSurface::applyChrome(const WindowChrome& chrome) {
    if (!m_window) return;
    Qt::WindowFlags flags = m_window->flags();
    flags.setFlag(Qt::FramelessWindowHint, chrome.compact);
    flags.setFlag(Qt::WindowStaysOnTopHint, chrome.compact);
    // Bounds first, so that the new frame is not held by the old ones.
    m_window->setMinimumSize(QSize(0, 0));
    m_window->setMaximumSize(QSize(unlimited, unlimited));
    // Flags are set only when they differ, which spares the window a needless remap.
    if (flags != m_window->flags()) {
        const bool wasVisible = m_window->isVisible();
        m_window->setFlags(flags);
        // Some window systems unmap a window whose flags change.
        if (wasVisible && !m_window->isVisible()) m_window->show();
    }
    m_window->setMinimumSize(chrome.minimum);
    m_window->setMaximumSize(chrome.maximum);
}

bool QuickWindowSurface::isVisible() const { return m_window && m_window->isVisible(); }
bool QuickWindowSurface::isMinimized() const { return m_window && m_window->windowStates().testFlag(Qt::WindowMinimized); }
bool QuickWindowSurface::isFullScreen() const { return m_window && m_window->windowStates().testFlag(Qt::WindowFullScreen); }

void QuickWindowSurface::leaveFullScreen() {
    // The change may finish later; fullScreenLeft comes from the state handler, not from this
    // call.
    if (m_window) m_window->showNormal();
}

void QuickWindowSurface::unminimize() {
    // Clears the minimized bit alone, so a maximized or full-screen window comes back as it was.
    if (m_window && isMinimized()) m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
}

void QuickWindowSurface::bringFront(bool activate) {
    if (!m_window) return;
    unminimize();
    if (!m_window->isVisible()) m_window->show();
    m_window->raise();
    if (activate) m_window->requestActivate();
}

bool QuickWindowSurface::presentsSheet() const {
    if (QGuiApplication::modalWindow()) return true;
    return m_window && m_window->property("presentsSheet").toBool();
}

std::vector<ScreenArea> QuickWindowSurface::screens() const {
    std::vector<ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back({screen->geometry(), screen->availableGeometry()});
    return areas;
}

std::optional<ScreenArea> QuickWindowSurface::currentScreen() const {
    const QScreen* screen = m_window ? m_window->screen() : nullptr;
    if (!screen) return std::nullopt;
    return ScreenArea{screen->geometry(), screen->availableGeometry()};
}

} // namespace vellora
