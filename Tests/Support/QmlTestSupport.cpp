#include "QmlTestSupport.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

namespace vellora::test {

QmlLoader::QmlLoader() : m_engine(std::make_unique<QQmlEngine>()) { m_engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }

QmlLoader::~QmlLoader() {
    m_objects.clear();
    m_engine.reset();
}

static QObject* finishCreation(QQmlComponent& component, const QVariantMap& initialProperties,
                               std::vector<std::unique_ptr<QObject>>& owned) {
    if (component.isError()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(initialProperties);
    if (!object) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    owned.emplace_back(object);
    return object;
}

QObject* QmlLoader::create(const QString& uri, const QString& typeName, const QVariantMap& initialProperties) {
    // Qt 6.4 has no loadFromModule: a one-line document stands in for it.
    QQmlComponent component(m_engine.get());
    const QString source = QStringLiteral("import %1\n%2 {}\n").arg(uri, typeName);
    component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/vellora-test/%1.qml").arg(typeName)));
    return finishCreation(component, initialProperties, m_objects);
}

QObject* QmlLoader::createFromUrl(const QUrl& url, const QVariantMap& initialProperties) {
    QQmlComponent component(m_engine.get(), url);
    return finishCreation(component, initialProperties, m_objects);
}

QObject* findByName(QObject* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    if (QObject* found = root->findChild<QObject*>(name)) return found;
    auto searchItems = [&](auto&& self, QQuickItem* item) -> QObject* {
        if (!item) return nullptr;
        if (item->objectName() == name) return item;
        if (QObject* found = item->findChild<QObject*>(name)) return found;
        for (QQuickItem* child : item->childItems())
            if (QObject* found = self(self, child)) return found;
        return nullptr;
    };
    if (auto* window = qobject_cast<QQuickWindow*>(root)) return searchItems(searchItems, window->contentItem());
    return searchItems(searchItems, qobject_cast<QQuickItem*>(root));
}

void settleLayout(QQuickWindow* window) {
    if (!window) return;
    QCoreApplication::processEvents();
    EXPECT_TRUE(QQuickTest::qWaitForPolish(window, 10000)) << "the window's layout did not settle";
}

void clickCentre(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    ASSERT_NE(item, nullptr);
    settleLayout(window);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, button, modifiers, centre.toPoint());
    QCoreApplication::processEvents();
}

bool saveWindow(QQuickWindow* window, const QString& pngPath) {
    if (!window) return false;
    return window->grabWindow().save(pngPath, "PNG");
}

} // namespace vellora::test
