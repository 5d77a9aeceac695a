#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>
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

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::vector<std::unique_ptr<QObject>> m_objects;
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

// Renders the window and saves it as PNG (for a person to look at).
bool saveWindow(QQuickWindow* window, const QString& pngPath);

} // namespace vellora::test
