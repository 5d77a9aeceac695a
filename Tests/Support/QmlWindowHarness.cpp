/*
 * Brings one QML window at a time on screen for a test, either a component whose root is a window
 * or a single item placed in a host window. Each open method tears down the previous window,
 * starts a new loader and ends in show(), which runs the event loop until the window is exposed
 * and active. The raw pointers kept here are valid only until destroy().
 */
#include "QmlWindowHarness.h"

#include "TestSupport.h"

#include <QQmlComponent>
#include <gtest/gtest.h>

namespace vellora::test {

QmlWindowHarness::QmlWindowHarness() = default;

QmlWindowHarness::~QmlWindowHarness() { destroy(); }

QQuickWindow* QmlWindowHarness::openWindow(const QString& uri, const QString& typeName, const QVariantMap& properties,
                                           QSize size) {
    destroy();
    m_loader = std::make_unique<QmlLoader>();
    return adopt(m_loader->create(uri, typeName, properties), typeName, size);
}

QQuickWindow* QmlWindowHarness::openDocument(const QByteArray& document, const QVariantMap& properties, QSize size) {
    destroy();
    m_loader = std::make_unique<QmlLoader>();
    return adopt(m_loader->createFromData(document, QUrl(QStringLiteral("qrc:/vellora-test/Window.qml")), properties),
                 QStringLiteral("the document"), size);
}

QQuickWindow* QmlWindowHarness::adopt(QObject* made, const QString& what, QSize size) {
    if (!made) return nullptr; // the loader failed the test with the errors
    // The cast gives null for a root that is a plain item, which counts as a test failure.
    m_window = qobject_cast<QQuickWindow*>(made);
    if (!m_window) {
        ADD_FAILURE() << what.toStdString() << " is not a window";
        return nullptr;
    }
    m_root = m_window->contentItem();
    // Popups and menus of the window are its children, not its items'.
    m_searchRoot = m_window;
    // After a failed show() the caller gets null, but window() keeps returning the window until
    // the next open or close.
    return show(size) ? m_window : nullptr;
}

QQuickItem* QmlWindowHarness::openView(const QUrl& url, const QVariantMap& properties, QSize size,
                                       const ViewPlacement& placement) {
    destroy();
    m_loader = std::make_unique<QmlLoader>();
    QQmlComponent host(&m_loader->engine());
    host.setData(placement.host, QUrl(QStringLiteral("qrc:/vellora-test/Host.qml")));
    m_ownedHost.reset(qobject_cast<QQuickWindow*>(host.create()));
    if (!m_ownedHost) {
        ADD_FAILURE() << host.errorString().toStdString();
        return nullptr;
    }
    m_window = m_ownedHost.get();
    auto* view = qobject_cast<QQuickItem*>(m_loader->createFromUrl(url, properties));
    if (!view) return nullptr;
    // This sets the visual parent only; the host window does not come to own the view.
    view->setParentItem(m_window->contentItem());
    view->setPosition(QPointF(placement.margin, placement.margin));
    // The margin counts on both sides: a 400x300 window with margin 20 gives a view 360 wide at
    // (20, 20), and 260 high with fillHeight.
    view->setWidth(size.width() - 2 * placement.margin);
    if (placement.fillHeight) view->setHeight(size.height() - 2 * placement.margin);
    m_root = view;
    // Searching from the view keeps the host's own objects out of find().
    m_searchRoot = view;
    return show(size) ? view : nullptr;
}

bool QmlWindowHarness::show(QSize size) {
    m_window->resize(size);
    m_window->show();
    if (!waitUntil([&] { return m_window->isExposed(); })) {
        ADD_FAILURE() << "the window was not exposed";
        return false;
    }
    // Keys and the views' shortcuts reach only the active window.
    m_window->requestActivate();
    if (!waitUntil([&] { return m_window->isActive(); })) {
        ADD_FAILURE() << "the window did not become active";
        return false;
    }
    settleLayout(m_window);
    return true;
}

QmlLoader& QmlWindowHarness::loader() {
    if (!m_loader) m_loader = std::make_unique<QmlLoader>();
    return *m_loader;
}

void QmlWindowHarness::close() {
    destroy();
    // Checked after the teardown, so warnings raised while the objects are destroyed count too.
    QmlWarnings::expectNone();
}

void QmlWindowHarness::destroy() {
    m_root = nullptr;
    m_searchRoot = nullptr;
    m_window = nullptr;
    // The views go with their engine, then the host window under them.
    m_loader.reset();
    m_ownedHost.reset();
}

} // namespace vellora::test
