#pragma once

#include "QmlWindowHarness.h"

#include <QByteArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace vellora::test {

// What a view test does to the window under test, as a user would: load it
// through the harness, find its items by objectName, read them, click and
// type, and settle until it is still. A test fixture takes it as a base
// beside its models (or holds it) and calls closeWindow() in its TearDown,
// where every QML warning since the load fails the test.
class QmlWindowFixture {
public:
    QmlWindowFixture() = default;
    ~QmlWindowFixture() = default;
    QmlWindowFixture(const QmlWindowFixture&) = delete;
    QmlWindowFixture& operator=(const QmlWindowFixture&) = delete;

    // The window `typeName` of `uri` makes, shown, active and settled.
    QQuickWindow* loadWindow(const QString& uri, const QString& typeName, const QVariantMap& properties,
                             QSize size = {1000, 640});
    // The window a document of the test's own makes (its root is a Window).
    QQuickWindow* loadDocument(const QByteArray& document, const QVariantMap& properties, QSize size);
    // The view at `url` alone in a host window of `size`, settled.
    QQuickItem* loadView(const QUrl& url, const QVariantMap& properties, QSize size, const ViewPlacement& placement = {});
    // A window the code under test made in engine() and showed itself: the
    // one the calls below address from now on, once it is exposed and
    // settled. Its size and place stay as that code set them.
    QQuickWindow* adopt(QQuickWindow* made);
    // The engine the windows are made in, for code under test that makes its own.
    QQmlEngine& engine() { return harness.loader().engine(); }

    // The windows and their engine go; every QML warning since the load fails
    // the current test.
    void closeWindow();

    QObject* find(const QString& name) const;
    QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(find(name)); }
    // The named item (or popup) is on screen as a user sees it.
    bool shown(const QString& name) const { return isShown(find(name)); }
    // A property of the named object (its text by default); empty when there is none.
    QString text(const QString& name, const char* property = "text") const;

    // Waits until the named control is on screen and enabled, lets the window
    // settle so that it is where the user sees it, and clicks its centre.
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // Real key presses, one per character (ASCII).
    void type(const QString& text);

    // Waits until the window is still: its finite animations, transitions and
    // behaviours have ended, its layout is polished and a frame of it has been
    // drawn. Fails the current test when any of these does not come.
    void settle();

    QmlWindowHarness harness;
    // The window the calls address; null before a load and after closeWindow().
    QQuickWindow* window = nullptr;

private:
    QQuickWindow* m_adopted = nullptr;
};

} // namespace vellora::test
