#include "QmlWindowFixture.h"

#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace vellora::test {

QQuickWindow* QmlWindowFixture::loadWindow(const QString& uri, const QString& typeName, const QVariantMap& properties,
                                           QSize size) {
    closeWindow();
    window = harness.openWindow(uri, typeName, properties, size);
    settle();
    return window;
}

QQuickWindow* QmlWindowFixture::loadDocument(const QByteArray& document, const QVariantMap& properties, QSize size) {
    closeWindow();
    window = harness.openDocument(document, properties, size);
    settle();
    return window;
}

QQuickItem* QmlWindowFixture::loadView(const QUrl& url, const QVariantMap& properties, QSize size,
                                       const ViewPlacement& placement) {
    closeWindow();
    QQuickItem* view = harness.openView(url, properties, size, placement);
    window = view ? harness.window() : nullptr;
    settle();
    return view;
}

QQuickWindow* QmlWindowFixture::adopt(QQuickWindow* made) {
    window = nullptr;
    m_adopted = nullptr;
    if (!made) {
        ADD_FAILURE() << "no window to adopt";
        return nullptr;
    }
    if (!waitUntil([&] { return made->isExposed(); })) {
        ADD_FAILURE() << "the window was not exposed";
        return nullptr;
    }
    window = made;
    m_adopted = made;
    settle();
    return window;
}

void QmlWindowFixture::closeWindow() {
    window = nullptr;
    m_adopted = nullptr;
    harness.close();
}

QObject* QmlWindowFixture::find(const QString& name) const {
    // A loaded view alone is searched, not the host window under it.
    return m_adopted ? findByName(m_adopted, name) : harness.find(name);
}

QString QmlWindowFixture::text(const QString& name, const char* property) const {
    const QObject* found = find(name);
    return found ? found->property(property).toString() : QString();
}

void QmlWindowFixture::click(const QString& name, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    ASSERT_NE(window, nullptr) << "no window to click " << name.toStdString() << " in";
    const auto ready = [&] {
        const QQuickItem* target = item(name);
        return target && isShown(target) && target->isEnabled();
    };
    ASSERT_TRUE(waitUntil(ready)) << name.toStdString() << " is not on screen or not enabled";
    // Still first: a control that slides or fades in is clicked where it ends.
    settle();
    ASSERT_TRUE(ready()) << name.toStdString() << " went while the window settled";
    clickCentre(window, item(name), button, modifiers);
}

void QmlWindowFixture::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, key, modifiers);
    QCoreApplication::processEvents();
}

void QmlWindowFixture::type(const QString& text) {
    ASSERT_NE(window, nullptr);
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    QCoreApplication::processEvents();
}

void QmlWindowFixture::settle() {
    if (!window) return;
    // What the event loop does between two of a user's actions: a view that
    // a loader let go is deleted later, and stays on screen until it is.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    waitForAnimations(window);
    // A hidden window draws nothing; one on screen draws what it now holds.
    if (!window->isExposed()) return;
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    window->update();
    EXPECT_TRUE(!drawn.isEmpty() || drawn.wait(10000)) << "the window drew no frame";
}

} // namespace vellora::test
