#pragma once

#include "VelloraProduct/Models/Notes/WindowLayout.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

class QQuickWindow;

namespace vellora {

// The chrome of one layout: compact is frameless, above other windows and
// of fixed size, moved by dragging its background; full is decorated,
// at least 800 × 520 and unbounded.
struct WindowChrome {
    bool compact = false;
    QSize minimum;
    QSize maximum;

    static WindowChrome of(const WindowLayout& layout);
    bool operator==(const WindowChrome&) const = default;
};

// One screen, in Qt's screen coordinates (top left, y down).
struct ScreenArea {
    QRect geometry;
    QRect available;
};

// What the window controller needs of the main window: its frame (Qt
// coordinates), chrome, state and screens. The real one wraps the
// QQuickWindow; tests hand in a stand-in. Main thread only.
class MainWindowSurface : public QObject {
    Q_OBJECT
public:
    virtual QRect frame() const = 0;
    virtual void setFrame(const QRect& frame) = 0;
    virtual void applyChrome(const WindowChrome& chrome) = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isFullScreen() const = 0;
    // Asks to leave full screen; `fullScreenLeft` follows.
    virtual void leaveFullScreen() = 0;
    virtual void unminimize() = 0;
    // Shows the window in front, taking the focus with `activate`.
    virtual void bringFront(bool activate) = 0;
    // A sheet or dialog of the window is up, or the application runs a modal window.
    virtual bool presentsSheet() const = 0;
    virtual std::vector<ScreenArea> screens() const = 0;
    virtual std::optional<ScreenArea> currentScreen() const = 0;

Q_SIGNALS:
    void fullScreenLeft();
    void minimized();
    void sheetEnded();
};

// The surface of the application's QQuickWindow. Its root item's
// `presentsSheet` property tells whether a sheet is up.
class QuickWindowSurface final : public MainWindowSurface {
    Q_OBJECT
public:
    explicit QuickWindowSurface(QQuickWindow& window);

    QRect frame() const override;
    void setFrame(const QRect& frame) override;
    void applyChrome(const WindowChrome& chrome) override;
    bool isVisible() const override;
    bool isMinimized() const override;
    bool isFullScreen() const override;
    void leaveFullScreen() override;
    void unminimize() override;
    void bringFront(bool activate) override;
    bool presentsSheet() const override;
    std::vector<ScreenArea> screens() const override;
    std::optional<ScreenArea> currentScreen() const override;

private Q_SLOTS:
    void sheetStateChanged();

private:
    QPointer<QQuickWindow> m_window;
    Qt::WindowStates m_lastStates;
    bool m_sheetUp = false;
};

} // namespace vellora
