#pragma once

#include "QmlTestSupport.h"

#include <QByteArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>

namespace vellora::test {

// Where a view loaded alone sits: the window drawn under it (a QML document
// whose root is a Window, giving the page's colour), its margin, and whether
// it takes the window's height too (else its own).
struct ViewPlacement {
    QByteArray host = "import QtQuick\nWindow {}\n";
    int margin = 0;
    bool fillHeight = true;
};

// One QML window under test, loaded offscreen: a window type of a module,
// or one view alone in a host window. It is shown, exposed and active when
// it is handed out. Every QML warning while the harness lives fails the test
// when the window closes (close() belongs in the fixture's TearDown).
class QmlWindowHarness {
public:
    QmlWindowHarness();
    ~QmlWindowHarness();
    QmlWindowHarness(const QmlWindowHarness&) = delete;
    QmlWindowHarness& operator=(const QmlWindowHarness&) = delete;

    // The window `typeName` of `uri` makes, with initial properties.
    QQuickWindow* openWindow(const QString& uri, const QString& typeName, const QVariantMap& properties,
                             QSize size = {1000, 640});
    // The window a document of the test's own makes (its root is a Window).
    QQuickWindow* openDocument(const QByteArray& document, const QVariantMap& properties, QSize size);
    // The view at `url`, with initial properties, in a window of `size`.
    QQuickItem* openView(const QUrl& url, const QVariantMap& properties, QSize size, const ViewPlacement& placement = {});
    // The window and its engine go; then every QML warning collected fails
    // the current test.
    void close();

    QQuickWindow* window() const { return m_window; }
    // The loaded view, or the window's content item.
    QQuickItem* root() const { return m_root; }
    QQmlEngine* engine() { return &loader().engine(); }
    // Makes more objects in the window's engine; they go with it. Before any
    // window it is a fresh engine, for code under test that makes its own
    // windows (the next open starts another).
    QmlLoader& loader();

    // The named object of the window (or of the view alone).
    QObject* find(const QString& name) const { return findByName(m_searchRoot, name); }
    QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(find(name)); }
    // The named item (or popup) is on screen: isShown().
    bool shown(const QString& name) const { return isShown(find(name)); }

private:
    QQuickWindow* adopt(QObject* made, const QString& what, QSize size);
    bool show(QSize size);
    void destroy();

    QmlWarnings m_warnings;
    std::unique_ptr<QmlLoader> m_loader;
    std::unique_ptr<QQuickWindow> m_ownedHost;
    QQuickWindow* m_window = nullptr;
    QQuickItem* m_root = nullptr;
    QObject* m_searchRoot = nullptr;
};

} // namespace vellora::test
