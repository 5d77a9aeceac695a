// The process entry: the application object, the delegate and the event
// loop. Everything else is built by the delegate once the loop runs.
#include "VelloraApp/AppDelegate.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraDiagnostics/QtMessageRouting.h"
#include "VelloraPlatform/BuildInfo.h"
#include "VelloraPlatform/CallbackUrlServer.h"
#include "VelloraProduct/qml/Design/VLAccessibility.h"
#include "VelloraSupport/AllocatorSettings.h"

#include <QApplication>
#include <QTimer>

namespace {

// The desktop starts a second instance with the sign-in callback address as
// its only argument: hand it to the running instance and exit. Nothing else
// is read from the command line.
int handOverCallback(int argc, char** argv, const QString& bundleID, const QString& address) {
    QCoreApplication relay(argc, argv);
    return vellora::CallbackUrlServer::handOver(bundleID, address) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The address's scheme names the instance it belongs to: the launch
    // configuration's, or the development one's (which the acceptance run
    // uses).
    if (argc == 2) {
        const QString argument = QString::fromLocal8Bit(argv[1]);
        for (const QString& bundleID :
             {vellora::ServiceConfiguration::productionBundleID, vellora::ServiceConfiguration::developmentBundleID})
            if (argument.startsWith(bundleID + QLatin1Char(':'))) return handOverCallback(argc, argv, bundleID, argument);
    }

    vellora::configureAllocator(); // before any thread starts

    // From here on Qt's messages, and those of Support and Platform, go to the diagnostics log.
    vellora::installQtMessageRouting();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora"));
    QApplication::setApplicationVersion(QString::fromLatin1(vellora::build::version));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(vellora::build::bundleIdentifier));
    vellora::installItemAccessibility();
    // The window icon is set by the delegate right after the first frame.

    vellora::AppDelegate delegate(vellora::AppPlatform::desktop());
    QTimer::singleShot(0, &delegate, &vellora::AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
