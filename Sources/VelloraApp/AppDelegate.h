#pragma once

#include "VelloraApp/StatusItemController.h"
#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <functional>
#include <memory>
#include <optional>

class QQmlApplicationEngine;
class QSessionManager;

namespace vellora {

class AlertPresenter;
class AppMenu;
class BrowserAuthenticationSessionFactory;
class CallbackUrlServer;
class FileChooser;
class FileRevealer;
class CloudVoiceEventTarget;
class CloudVoiceSystemEvents;
class NotesModel;
class NotesWindowController;
class ProductAboutWindows;
class ProductUpdaterCoordinator;
class ServiceConfiguration;
class TerminationSignals;
class WindowPreload;
class UrlOpener;
class UserDefaults;

// What the application delegate takes from the desktop. Every member has a
// desktop form (desktop()); tests replace the ones they drive.
struct AppPlatform {
    // The service configuration read first at launch; it may throw.
    std::function<ServiceConfiguration()> configuration;
    std::shared_ptr<AlertPresenter> alerts;
    std::shared_ptr<FileChooser> files;
    std::shared_ptr<FileRevealer> revealer;
    std::shared_ptr<UrlOpener> browser;
    // Whether a system tray exists (QSystemTrayIcon's answer by default).
    StatusItemController::TrayAvailable trayAvailable;
    // Ends the event loop with the exit code (QCoreApplication::exit).
    std::function<void(int)> exit;

    static AppPlatform desktop();
};

// Builds the application when launching finishes and answers its
// activation, reopen, close and termination. It owns everything it builds
// until the process ends. Every call runs on the main thread.
//
// Quitting always goes one way: Ctrl+Q, the tray's Quit, closing the last
// window and the session manager's commit request ask
// applicationShouldTerminate (the notes model's quit confirmation), and on
// yes run applicationWillTerminate and leave the event loop. SIGTERM and
// SIGINT run only applicationWillTerminate.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(AppPlatform platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch, in its fixed order. A failing configuration shows
    // "Vellora could not start" and terminates; a second instance asks the
    // running one to show its window and leaves at once.
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    // A second start (or the desktop) asks for the window: shows it. Returns
    // false: nothing more is done.
    bool applicationShouldHandleReopen();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    bool applicationShouldTerminate();
    bool windowShouldClose();
    // Once per process: the window's full frame saved, "Terminating
    // normally", the file log flushed.
    void applicationWillTerminate();

    // The one quit path (menu, tray, last window).
    void requestTermination();
    // The session manager asks before the session ends: false cancels it.
    bool sessionMayEnd();
    void commitDataRequest(QSessionManager& manager);

    void exportDiagnostics();
    void checkForUpdates();
    bool canCheckForUpdates() const;
    // The About window (made on first use), over the main window.
    void showAbout();
    ProductAboutWindows* aboutWindows() const { return m_aboutWindows.get(); }

    // Whether the menu bar's view is in the window (right after the first
    // frame).
    bool menuBarShown() const;

    // Readings for the views and tests; absent until launch built them.
    QQuickWindow* window() const { return m_window; }
    NotesModel* model() const { return m_model.get(); }
    AppMenu* menu() const { return m_menu.get(); }
    StatusItemController* statusItem() const { return m_statusItem.get(); }
    NotesWindowController* windowController() const { return m_windowController.get(); }
    ProductUpdaterCoordinator* updater() const { return m_updater.get(); }
    bool handedOverToRunningInstance() const noexcept { return m_handedOver; }
    bool terminated() const noexcept { return m_willTerminateDone; }

    // "Vellora-Diagnostics-<yyyyMMdd>T<HHmmss>.zip" in UTC.
    static QString diagnosticsFileName(const QDateTime& now);

private:
    // The launch once the configuration is read; it may throw.
    void launch(const ServiceConfiguration& configuration);
    void installMenus();
    void installStatusItem();
    // What the first frame does not need, once the window has shown it: the
    // window icon, the menus, the tray item, the menu bar's view and the
    // network monitor.
    void finishAfterFirstFrame();
    void showMenuBar();
    // The engine, and the window's QML loading on its loader thread while
    // the diagnostics, the defaults and the models are set up.
    void startWindowLoad();
    bool createWindow(const QString& title);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void windowCloseRequested();

    AppPlatform m_platform;
    const DiagnosticLog m_log{DiagnosticCategory::app};
    std::unique_ptr<TerminationSignals> m_signals;
    std::unique_ptr<CallbackUrlServer> m_callbacks;
    std::shared_ptr<BrowserAuthenticationSessionFactory> m_browserSessions;
    std::shared_ptr<UserDefaults> m_defaults;
    std::unique_ptr<NotesModel> m_model;
    std::unique_ptr<CloudVoiceEventTarget> m_cloudVoiceTarget;
    std::unique_ptr<CloudVoiceSystemEvents> m_cloudVoiceEvents;
    std::unique_ptr<ProductUpdaterCoordinator> m_updater;
    std::unique_ptr<QQuickWindow> m_updateWindow;
    std::unique_ptr<ProductAboutWindows> m_aboutWindows;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<WindowPreload> m_windowPreload;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<NotesWindowController> m_windowController;
    std::unique_ptr<AppMenu> m_menu;
    std::unique_ptr<QObject> m_windowResponder;
    std::unique_ptr<StatusItemController> m_statusItem;
    bool m_handedOver = false;
    bool m_afterFirstFrameDone = false;
    bool m_terminating = false;
    bool m_willTerminateDone = false;
};

} // namespace vellora
