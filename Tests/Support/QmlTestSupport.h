#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>
#include <memory>

namespace vellora::test {

// Loads a QML component from a module URI and type name ("Vellora.Product",
// "MainWindow") with initial properties (never context properties).
// Fails the current test with the QML errors when it does not load.
class QmlLoader {
public:
    QmlLoader();
    ~QmlLoader();

    QQmlEngine& engine() { return *m_engine; }

    QObject* create(const QString& uri, const QString& typeName, const QVariantMap& initialProperties = {});
    QObject* createFromUrl(const QUrl& url, const QVariantMap& initialProperties = {});
    // A document of its own; `url` names it in errors and resolves its imports.
    QObject* createFromData(const QByteArray& document, const QUrl& url, const QVariantMap& initialProperties = {});

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::vector<std::unique_ptr<QObject>> m_objects;
};

// Collects the warnings of views while it lives: those of QML files, those
// of the `vellora.view` category (faults of a view found in C++, such as a
// component the table lacks), and any layout or binding loop, whoever
// reports it (the layouts warn from C++, without a QML location).
class QmlWarnings {
public:
    QmlWarnings();
    ~QmlWarnings();
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;

    static bool loops(const QString& text);
    // Every warning collected since the last one was taken.
    static QStringList& messages();
    // Fails the current test with every warning collected, and forgets them.
    static void expectNone();

private:
    QtMessageHandler m_previous = nullptr;
};

// The first descendant (object tree, then visual children) whose objectName
// is `name`, or nullptr.
QObject* findByName(QObject* root, const QString& name);

// Waits until the window has laid out what last changed. Items a model change
// creates sit at their origin until the next polish, which a loaded machine
// may not have run yet, so a position read before it is not where a user sees
// the item. Fails the current test when the layout does not settle.
void settleLayout(QQuickWindow* window);

// Clicks the centre of `item` as a user would: once the layout has settled.
void clickCentre(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {});

// On screen as a user sees it: an item that is visible up its whole chain,
// has a size and sits under no transparent item; a popup that is open.
bool isShown(const QObject* object);

// Waits until no finite animation, transition or behaviour of the window
// runs, then until its layout settles; endless ones (a spinner) do not
// count. Fails the current test when they do not end.
void waitForAnimations(QQuickWindow* window);

// Renders the window and saves it as PNG (for a person to look at).
bool saveWindow(QQuickWindow* window, const QString& pngPath);

} // namespace vellora::test
