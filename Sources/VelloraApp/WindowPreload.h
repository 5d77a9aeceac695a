#pragma once

#include <QUrl>
#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;

namespace vellora {

class NotesWindowView;

// Loads QML ahead of its synchronous use, on the engine's loader thread:
// the main window's from early in the launch, while the main thread starts
// the diagnostics and builds the models and the fonts, and the parts its
// first screen shows from when the window's own load is done, while the
// window's objects are made. Each synchronous load then finds its QML
// loaded, or waits only for the rest.
// Nothing is created here. Kept until the first frame, so that the loaded
// parts stay in the engine's cache until they are made. Main thread only.
class WindowPreload {
public:
    explicit WindowPreload(QQmlEngine& engine);
    ~WindowPreload();
    WindowPreload(const WindowPreload&) = delete;
    WindowPreload& operator=(const WindowPreload&) = delete;

    // The screen the window opens on and, for the workspace, its page (and
    // the capture page's banners).
    void firstScreen(const NotesWindowView& view);

    static QUrl mainWindowUrl();

private:
    void load(const QUrl& url);

    QQmlEngine& m_engine;
    std::vector<std::unique_ptr<QQmlComponent>> m_loads;
};

} // namespace vellora
