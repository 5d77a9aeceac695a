#include "VelloraApp/QmlAlertPresenter.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>
namespace vellora {

QmlAlertPresenter::QmlAlertPresenter(std::shared_ptr<AlertPresenter> fallback) : m_fallback(std::move(fallback)) {}

void QmlAlertPresenter::attach(QQmlEngine* engine, std::function<QWindow*()> owner) {
    m_engine = engine;
    m_owner = std::move(owner);
}

QWindow* QmlAlertPresenter::askingWindow() const {
    if (QWindow* focused = QGuiApplication::focusWindow()) {
        // An alert over an alert: the top-level one it belongs to.
        while (focused->transientParent()) focused = focused->transientParent();
        return focused;
    }
    QWindow* owner = m_owner ? m_owner() : nullptr;
    return owner && owner->isVisible() ? owner : nullptr;
}

int QmlAlertPresenter::run(const ModalAlert& alert) {
    if (!m_engine) return m_fallback ? m_fallback->run(alert) : 0;
    QQmlComponent component(m_engine.data());
    component.setData("import Vellora.App\nAlertWindow {}\n", QUrl(QStringLiteral("qrc:/vellora/alert.qml")));
    const QStringList buttons = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({{QStringLiteral("message"), alert.message},
                                               {QStringLiteral("informativeText"), alert.informativeText},
                                               {QStringLiteral("buttons"), buttons}}));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    if (!window) return m_fallback ? m_fallback->run(alert) : 0;

    if (QWindow* parent = askingWindow()) {
        window->setTransientParent(parent);
        // A transient of an always-on-top window could still open under it.
        if (parent->flags().testFlag(Qt::WindowStaysOnTopHint)) window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
        const QRect over = parent->frameGeometry();
        window->setPosition(over.center() - QPoint(window->width() / 2, window->height() / 2));
    } else {
        window->setModality(Qt::ApplicationModal);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window->setPosition(screen->availableGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
    }

    QPointer<QQuickWindow> shown(window);
    QEventLoop loop;
    QObject::connect(window, SIGNAL(chosen(int)), &loop, SLOT(quit()));
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->requestActivate();
    loop.exec();
    if (!shown) return 0;
    const int chosen = shown->property("choice").toInt();
    shown->hide();
    return chosen < 0 ? 0 : chosen;
}

} // namespace vellora
