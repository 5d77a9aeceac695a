/*
 * Checks that a value attached through VLEnvironment reaches the items below the one that sets it,
 * and follows later changes. A small QML tree is built from a string, and its items copy the
 * attached value into a plain property the test can read. The test then changes the value at the
 * root and moves an item between parents, reading the copy after each step.
 */
#include "QmlTestSupport.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>

using namespace vellora::test;

namespace {

// The caller owns the result, which is null after a recorded failure if the QML does not compile.
// The URL only names the source in error messages and as a base for relative paths. The loader
// must outlive the object, as it holds the engine.
std::unique_ptr<QObject> build(QmlLoader& loader, const char* qml) {
    QQmlComponent component(&loader.engine());
    component.setData(QByteArray(qml), QUrl(QStringLiteral("qrc:/vellora-test/Environment.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

TEST(VLEnvironment, ContentLayerFlowsDownUntilAnItemSetsItsOwn) {
    QmlLoader loader;
    auto root = build(loader, R"(
import QtQuick
import Vellora.Design
Item {
    id: root
    property bool flag: true
    VLEnvironment.contentLayer: flag
    Item {
        Item { objectName: "grandchild"; property bool seen: VLEnvironment.contentLayer }
    }
    Item {
        VLEnvironment.contentLayer: false
        Item { objectName: "shielded"; property bool seen: VLEnvironment.contentLayer }
    }
    Item { id: other; objectName: "other" }
    Item { objectName: "outside"; property bool seen: VLEnvironment.glassApproximation }
}
)");
    ASSERT_TRUE(root);
    QObject* grandchild = findByName(root.get(), QStringLiteral("grandchild"));
    QObject* shielded = findByName(root.get(), QStringLiteral("shielded"));
    ASSERT_TRUE(grandchild && shielded);
    EXPECT_TRUE(grandchild->property("seen").toBool());
    EXPECT_FALSE(shielded->property("seen").toBool());
    // Nothing in the tree sets this second value, so its default of false is read.
    EXPECT_FALSE(findByName(root.get(), QStringLiteral("outside"))->property("seen").toBool());

    // No event loop runs between the change and the check, so the new value has to arrive
    // synchronously.
    root->setProperty("flag", false);
    EXPECT_FALSE(grandchild->property("seen").toBool());
    root->setProperty("flag", true);
    EXPECT_TRUE(grandchild->property("seen").toBool());

    // Moving the item under a parent without the value takes it away.
    auto* item = qobject_cast<QQuickItem*>(grandchild);
    auto stranger = std::make_unique<QQuickItem>();
    // Changes only the visual parent; the QObject parent, and with it ownership, stays as it was.
    item->setParentItem(stranger.get());
    EXPECT_FALSE(grandchild->property("seen").toBool());
    // This parent sets no value of its own, so the item must receive the root's value through it.
    item->setParentItem(qobject_cast<QQuickItem*>(findByName(root.get(), QStringLiteral("other"))));
    EXPECT_TRUE(grandchild->property("seen").toBool());
}

} // namespace
