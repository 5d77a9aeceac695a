// The process entry: the application object, the QML engine and the main window.
#include "VelloraDiagnostics/QtMessageRouting.h"
#include "VelloraPlatform/BuildInfo.h"
#include "VelloraPlatform/CallbackUrlServer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

namespace {

// The desktop starts a second instance with the sign-in callback address as
// its only argument: hand it to the running instance and exit. Nothing else
// is read from the command line.
int handOverCallback(int argc, char** argv, const QString& address) {
    QCoreApplication relay(argc, argv);
    return vellora::CallbackUrlServer::handOver(QString::fromLatin1(vellora::build::bundleIdentifier), address) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const QString bundleIdentifier = QString::fromLatin1(vellora::build::bundleIdentifier);
    if (argc == 2) {
        const QString argument = QString::fromLocal8Bit(argv[1]);
        if (argument.startsWith(bundleIdentifier + QLatin1Char(':'))) return handOverCallback(argc, argv, argument);
    }

    // From here on Qt's messages, and those of Support and Platform, go to the diagnostics log.
    vellora::installQtMessageRouting();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora"));
    QApplication::setApplicationVersion(QString::fromLatin1(vellora::build::version));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(vellora::build::bundleIdentifier));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(vellora::build::bundleIdentifier)));

    vellora::CallbackUrlServer callbacks(bundleIdentifier);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QString title = vellora::build::isDevelopment ? QStringLiteral("Vellora Dev") : QStringLiteral("Vellora");
    engine.setInitialProperties({{QStringLiteral("windowTitle"), title}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.loadData("import Vellora.Product\nMainWindow {}\n", QUrl(QStringLiteral("qrc:/vellora/main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;

    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window) {
        if (const QScreen* screen = window->screen()) {
            const QRect available = screen->availableGeometry();
            window->setPosition(available.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        window->show();
    }
    return QApplication::exec();
}
