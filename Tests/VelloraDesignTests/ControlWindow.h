#pragma once

#include "QmlTestSupport.h"
#include "TestSupport.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <memory>

namespace vellora::test {

// A 400 × 300 window on the canvas colour holding `body`, with QtQuick,
// QtQuick.Layouts and Vellora.Design imported, shown and exposed; it lives
// until the next show() or the end of the test.
class ControlWindow {
public:
    QQuickWindow* show(const QByteArray& body) {
        QQmlComponent component(&m_loader.engine());
        component.setData("import QtQuick\nimport QtQuick.Layouts\nimport Vellora.Design\n"
                          "Window { width: 400; height: 300; color: VLColor.canvas\n"
                              + body + "\n}\n",
                          QUrl(QStringLiteral("qrc:/vellora-test/Controls.qml")));
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_TRUE(m_window) << component.errorString().toStdString();
        if (!m_window) return nullptr;
        m_window->show();
        EXPECT_TRUE(waitUntil([&] { return m_window->isExposed(); }));
        return m_window.get();
    }

    QQuickWindow* window() const { return m_window.get(); }
    QQmlEngine& engine() { return m_loader.engine(); }

private:
    QmlLoader m_loader;
    std::unique_ptr<QQuickWindow> m_window;
};

} // namespace vellora::test
