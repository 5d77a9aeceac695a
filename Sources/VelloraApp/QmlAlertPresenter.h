#pragma once

#include "VelloraPlatform/AlertPresenter.h"

#include <QPointer>
#include <functional>
#include <memory>

class QQmlEngine;
class QWindow;

namespace vellora {

// Alerts in the design system's look (AlertWindow.qml), modal over the
// window that asked: the focused window of the application, else the one
// `owner` names. The alert is that window's transient child, and stays on
// top with it when it does (the compact window). Until an engine is
// attached, and if the alert cannot be built, `fallback` shows it.
// Main thread only; `run` spins a local event loop until a button is chosen.
class QmlAlertPresenter final : public AlertPresenter {
public:
    explicit QmlAlertPresenter(std::shared_ptr<AlertPresenter> fallback);

    void attach(QQmlEngine* engine, std::function<QWindow*()> owner);
    int run(const ModalAlert& alert) override;

    // The window an alert asked for now is modal over.
    QWindow* askingWindow() const;

    // Where an alert of `size` opens over the window it asks about (`over`,
    // its frame) on a screen whose free area is `available`: centred on a
    // window with room around it; beside one it would hide (the compact
    // window), under it where there is room, else above, else centred.
    static QPoint placement(const QRect& over, const QSize& size, const QRect& available);

private:
    std::shared_ptr<AlertPresenter> m_fallback;
    QPointer<QQmlEngine> m_engine;
    std::function<QWindow*()> m_owner;
};

} // namespace vellora
