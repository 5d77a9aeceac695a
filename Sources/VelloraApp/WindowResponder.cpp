/*
 * Applies window commands to a guarded pointer, so they do nothing once the window is destroyed,
 * and passes close and quit to the two callbacks.
 */
#include "VelloraApp/WindowResponder.h"

namespace vellora {

// Both callbacks must be set, as calling an empty std::function throws.
WindowResponder::WindowResponder(QQuickWindow& window, std::function<void()> close, std::function<void()> terminate,
                                 QObject* parent)
    : QObject(parent), m_window(&window), m_close(std::move(close)), m_terminate(std::move(terminate)) {}

void WindowResponder::performClose() { m_close(); }

void WindowResponder::performMiniaturize() {
    if (m_window) m_window->showMinimized();
}

// Toggles on the current visibility: any state but maximized, full screen included, becomes
// maximized.
void WindowResponder::performZoom() {
    if (!m_window) return;
    if (m_window->visibility() == QWindow::Maximized)
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void WindowResponder::toggleFullScreen() {
    if (!m_window) return;
    if (m_window->visibility() == QWindow::FullScreen)
        m_window->showNormal();
    else
        m_window->showFullScreen();
}

void WindowResponder::terminate() { m_terminate(); }

} // namespace vellora
