#include "QmlTestSupport.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vellora::test {

QmlWarnings::QmlWarnings() {
    messages().clear();
    m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const bool fromQml = QString::fromUtf8(context.file ? context.file : "").endsWith(QStringLiteral(".qml"))
                             || text.contains(QStringLiteral(".qml:"));
        const bool ofView = qstrcmp(context.category, "vellora.view") == 0;
        if (type != QtDebugMsg && type != QtInfoMsg && (fromQml || ofView || loops(text))) messages() << text;
    });
}

QmlWarnings::~QmlWarnings() { qInstallMessageHandler(m_previous); }

bool QmlWarnings::loops(const QString& text) {
    return text.contains(QStringLiteral("Polish loop detected"), Qt::CaseInsensitive)
           || text.contains(QStringLiteral("polish() loop")) || text.contains(QStringLiteral("Binding loop detected"));
}

QStringList& QmlWarnings::messages() {
    static QStringList list;
    return list;
}

void QmlWarnings::expectNone() {
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
    messages().clear();
}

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

QObject* QmlLoader::createFromData(const QByteArray& document, const QUrl& url, const QVariantMap& initialProperties) {
    QQmlComponent component(m_engine.get());
    component.setData(document, url);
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

bool isShown(const QObject* object) {
    if (!object) return false;
    const auto* item = qobject_cast<const QQuickItem*>(object);
    if (!item) return object->property("opened").toBool();
    // isVisible() is false when any ancestor is hidden; opacity is not inherited.
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0) return false;
    for (const QQuickItem* up = item; up; up = up->parentItem())
        if (up->opacity() == 0) return false;
    return true;
}

namespace {

// The window's items and every object they hold (animations, transitions,
// behaviours, popups, anchors and what those hold).
QList<QObject*> everything(QQuickWindow* window) {
    QList<QObject*> all;
    QSet<QObject*> seen;
    QList<QObject*> pending{window, window->contentItem()};
    while (!pending.isEmpty()) {
        QObject* object = pending.takeLast();
        if (!object || seen.contains(object)) continue;
        seen.insert(object);
        all << object;
        pending << object->children();
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            for (QQuickItem* child : item->childItems()) pending << child;
            // An item's anchors are an object of their own, not its child: a
            // behaviour on a margin lives there.
            pending << item->property("anchors").value<QObject*>();
        }
    }
    return all;
}

bool sameValue(const QVariant& a, const QVariant& b) {
    bool numberA = false;
    bool numberB = false;
    const double x = a.toDouble(&numberA);
    const double y = b.toDouble(&numberB);
    // An animation ends on its last interpolated step, which may differ
    // from the target in the last bits.
    if (numberA && numberB) return std::abs(x - y) <= 1e-6 * std::max({1.0, std::abs(x), std::abs(y)});
    return a == b;
}

// What runs and will end: a started finite animation, a transition, a
// behaviour whose property has not reached its target.
bool runsToAnEnd(QObject* object) {
    if (object->inherits("QQuickAbstractAnimation")) {
        // Animation.Infinite is stored as a negative count.
        return object->property("running").toBool() && !object->property("paused").toBool()
               && object->property("loops").toInt() >= 0;
    }
    if (object->inherits("QQuickTransition")) return object->property("running").toBool();
    if (object->inherits("QQuickBehavior")) {
        const QVariant target = object->property("targetValue");
        const QQmlProperty property = object->property("targetProperty").value<QQmlProperty>();
        return target.isValid() && property.isValid() && !sameValue(property.read(), target);
    }
    return false;
}

QString describe(QObject* object) {
    QString text = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty()) text += u' ' + object->objectName();
    for (QObject* up = object->parent(); up; up = up->parent())
        if (!up->objectName().isEmpty()) return text + QStringLiteral(" in ") + up->objectName();
    return text;
}

} // namespace

void waitForAnimations(QQuickWindow* window) {
    if (!window) return;
    QStringList running;
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents();
        running.clear();
        for (QObject* object : everything(window))
            if (runsToAnEnd(object)) running << describe(object);
        if (running.isEmpty()) break;
        QTest::qWait(16);
    } while (clock.elapsed() < 10000);
    EXPECT_TRUE(running.isEmpty()) << "still animating: " << running.join(QStringLiteral(", ")).toStdString();
    settleLayout(window);
}

bool saveWindow(QQuickWindow* window, const QString& pngPath) {
    if (!window) return false;
    return window->grabWindow().save(pngPath, "PNG");
}

} // namespace vellora::test
