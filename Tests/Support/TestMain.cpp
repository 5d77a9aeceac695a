// The main() of every test program: a Qt application (offscreen unless the
// environment chooses otherwise) around GoogleTest.
#ifdef VELLORA_ITEM_ACCESSIBILITY
#include "VelloraProduct/qml/Design/VLAccessibility.h"
#endif

#include <QApplication>
#include <QLoggingCategory>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellora-tests"));
#ifdef VELLORA_ITEM_ACCESSIBILITY
    vellora::installItemAccessibility();
#endif
    return RUN_ALL_TESTS();
}
