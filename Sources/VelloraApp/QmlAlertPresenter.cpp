/*
 * Shows an alert as a QML window and blocks in a local event loop until a choice is signalled or
 * the window is destroyed. run() finds the window to ask over with askingWindow() and positions
 * the alert through placement(). attach() has to supply the engine first, or run() hands the alert
 * to the fallback.
 */
#include "VelloraApp/QmlAlertPresenter.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <functional>
namespace vellora {

QmlAlertPresenter::QmlAlertPresenter(std::shared_ptr<AlertPresenter> fallback) : m_fallback(std::move(fallback)) {}

void QmlAlertPresenter::attach(QQmlEngine* engine, std::function<QWindow*()> owner) {
    m_engine = engine;
    m_owner = std::move(owner);
}

QPoint QmlAlertPresenter::placement(const QRect& over, const QSize& size, const QRect& available) {
    const QPoint centred = over.center() - QPoint(size.width() / 2, size.height() / 2);
    // Only a window with room around the alert keeps what it shows in sight
    // beside the alert.
    constexpr int room = 96;
    // Both dimensions must leave room: a 400×200 alert is centred on a window of at least 496×296.
    if (over.width() >= size.width() + room && over.height() >= size.height() + room) return centred;
    constexpr int gap = 8;
    // QRect::right() is the last column inside, hence the + 1. On an area from 0 to 1919 a 400
    // wide alert has its left edge held between 0 and 1520. The std::max keeps the upper bound
    // from falling below the lower one when the alert is wider than the area, which std::clamp
    // requires.
    const int left = std::clamp(over.center().x() - size.width() / 2, available.left(),
                                std::max(available.left(), available.right() + 1 - size.width()));
    // With the window's bottom() at 299 the alert starts at 308, after the 8 pixel gap.
    if (over.bottom() + 1 + gap + size.height() <= available.bottom() + 1) return {left, over.bottom() + 1 + gap};
    if (over.top() - gap - size.height() >= available.top()) return {left, over.top() - gap - size.height()};
    return centred;
}

QWindow* QmlAlertPresenter::askingWindow() const {
    if (QWindow* focused = QGuiApplication::focusWindow()) {
        // An alert over an alert: the top-level one it belongs to.
        while (focused->transientParent()) focused = focused->transientParent();
        return focused;
    }
    // Without a focused window the owner callback is asked. A hidden owner counts as none, since
    // an alert tied to it would have no visible window to belong to.
    QWindow* owner = m_owner ? m_owner() : nullptr;
    return owner && owner->isVisible() ? owner : nullptr;
}

int QmlAlertPresenter::run(const ModalAlert& alert) {
    // The QPointer also turns null when the engine is destroyed, so a late alert takes this path
    // too.
    if (!m_engine) return m_fallback ? m_fallback->run(alert) : 0;
    QQmlComponent component(m_engine.data());
    component.setData("import Vellora.App\nAlertWindow {}\n", QUrl(QStringLiteral("qrc:/vellora/alert.qml")));
    const QStringList buttons = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({{QStringLiteral("message"), alert.message},
                                               {QStringLiteral("informativeText"), alert.informativeText},
                                               {QStringLiteral("buttons"), buttons}}));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    // The cast gives null both when creation failed and when the root object is not a window.
    if (!window) return m_fallback ? m_fallback->run(alert) : 0;

    std::function<void()> place;
    if (QWindow* parent = askingWindow()) {
        window->setTransientParent(parent);
        // A transient of an always-on-top window could still open under it.
        if (parent->flags().testFlag(Qt::WindowStaysOnTopHint)) window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
        // Reads both windows' geometry at each call, so the second call picks up the alert's new
        // size. It holds plain pointers and is called only before the loop starts.
        place = [window, parent] {
            const QScreen* screen = parent->screen();
            const QRect available = screen ? screen->availableGeometry() : parent->frameGeometry();
            window->setPosition(placement(parent->frameGeometry(), window->size(), available));
        };
        place();
    } else {
        window->setModality(Qt::ApplicationModal);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window->setPosition(screen->availableGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
    }

    QPointer<QQuickWindow> shown(window);
    QEventLoop loop;
    // The signal is connected by name because QQuickWindow has no such member. quit() drops the
    // argument, so the answer is read from the "choice" property afterwards.
    QObject::connect(window, SIGNAL(chosen(int)), &loop, SLOT(quit()));
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    // Placed again once shown: the alert takes its final width from its
    // buttons' first layout.
    if (place) place();
    window->requestActivate();
    loop.exec();
    if (!shown) return 0;
    const int chosen = shown->property("choice").toInt();
    shown->hide();
    return chosen < 0 ? 0 : chosen;
}

} // namespace vellora
