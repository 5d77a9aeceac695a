#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <functional>

namespace vellora {

// The end of the menu's responder chain: the window and application
// commands (close, minimise, zoom, full screen, bring to front, quit) that
// no focused item answers.
class WindowResponder : public QObject {
    Q_OBJECT
public:
    WindowResponder(QQuickWindow& window, std::function<void()> close, std::function<void()> terminate,
                    QObject* parent = nullptr);

public Q_SLOTS:
    void performClose();
    void performMiniaturize();
    void performZoom();
    void toggleFullScreen();
    void terminate();

private:
    QPointer<QQuickWindow> m_window;
    std::function<void()> m_close;
    std::function<void()> m_terminate;
};

} // namespace vellora
