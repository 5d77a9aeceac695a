// The main() of every test program: a Qt application (offscreen unless the
// environment chooses otherwise) around GoogleTest.
#include <QApplication>
#include <QLoggingCategory>
#include <gtest/gtest.h>

// Qt, fontconfig and GStreamer keep allocations for the life of the
// process, which LeakSanitizer would report at exit. The tests' ENVIRONMENT
// property says the same, but reaches a test only as its first variable
// (ctest's discovery splits the list), so the default lives here; an
// ASAN_OPTIONS of the environment still wins.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellora-tests"));
    return RUN_ALL_TESTS();
}
