#include "QmlTestSupport.h"
#include "TestSupport.h"

#include <QQuickWindow>

using namespace vellora::test;

TEST(MainWindow, LoadsAtLaunchSizeWithItsTitle) {
    QmlLoader loader;
    auto* window = qobject_cast<QQuickWindow*>(
        loader.create(QStringLiteral("Vellora.Product"), QStringLiteral("MainWindow"),
                      {{QStringLiteral("windowTitle"), QStringLiteral("Vellora")}}));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Vellora"));
    EXPECT_EQ(window->width(), 1000);
    EXPECT_EQ(window->height(), 640);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    TempFolder folder;
    EXPECT_TRUE(saveWindow(window, folder.file(QStringLiteral("main-window.png"))));
}
