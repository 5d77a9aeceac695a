#include "VelloraApp/AppDelegate.h"

#include "VelloraApp/AppMenu.h"
#include "VelloraApp/QmlAlertPresenter.h"
#include "VelloraApp/TerminationSignals.h"
#include "VelloraApp/WindowPreload.h"
#include "VelloraApp/WindowResponder.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraPlatform/AlertPresenter.h"
#include "VelloraPlatform/BrowserAuthenticationSession.h"
#include "VelloraPlatform/CallbackUrlServer.h"
#include "VelloraPlatform/DialogFileChooser.h"
#include "VelloraPlatform/FileRevealer.h"
#include "VelloraPlatform/MessageBoxAlertPresenter.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceSystemEvents.h"
#include "VelloraProduct/Models/Notes/NotesVoiceWork.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#ifdef VELLORA_HAS_LIVE_PEER
#include "VelloraLiveIntegration/WebRTCLivePeer.h"
#endif
#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraPlatform/UrlOpener.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraPlatform/BuildInformation.h"
#include "VelloraProduct/Presenters/About/AboutWindows.h"
#include "VelloraProduct/Models/Diagnostics/AppDiagnostics.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Updates/ProductUpdaterCoordinator.h"
#include "VelloraProduct/Presenters/Settings/AppAppearance.h"
#include "VelloraProduct/Presenters/Window/NotesWindowChrome.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"
#include "VelloraProduct/Presenters/Window/NotesWindowController.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraSupport/Error.h"

#include "NotesLib/NotesAPIError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

namespace vellora {
namespace {

QString errorDescription(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) return own->description();
    if (const auto* notesError = dynamic_cast<const notes::NotesAPIError*>(&error)) return notesError->message();
    return QString::fromUtf8(error.what());
}

} // namespace

AppPlatform AppPlatform::desktop() {
    AppPlatform platform;
    platform.configuration = [] { return ServiceConfiguration::current(); };
    platform.alerts = std::make_shared<QmlAlertPresenter>(std::make_shared<MessageBoxAlertPresenter>());
    platform.files = std::make_shared<DialogFileChooser>();
    platform.revealer = std::make_shared<DesktopFileRevealer>();
    platform.browser = std::make_shared<DesktopUrlOpener>();
    platform.exit = [](int code) { QCoreApplication::exit(code); };
    return platform;
}

AppDelegate::AppDelegate(AppPlatform platform, QObject* parent) : QObject(parent), m_platform(std::move(platform)) {
    if (!m_platform.exit) m_platform.exit = [](int code) { QCoreApplication::exit(code); };
}

AppDelegate::~AppDelegate() {
    // The window and menu refer to the model: they go first.
    m_statusItem.reset();
    m_menu.reset();
    m_windowResponder.reset();
    m_windowController.reset();
    m_aboutWindows.reset();
    m_updateWindow.reset();
    if (m_window) m_window->removeEventFilter(this);
    m_windowPreload.reset();
    m_engine.reset();
}

QString AppDelegate::diagnosticsFileName(const QDateTime& now) {
    return QStringLiteral("Vellora-Diagnostics-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss"))
           + QStringLiteral(".zip");
}

void AppDelegate::applicationDidFinishLaunching() {
    // Nothing thrown while building may reach the event loop: it would
    // abort the process without a word.
    try {
        launch(m_platform.configuration());
    } catch (const std::exception& error) {
        m_log.fault("Launch failed: ", ErrorValue(error, false));
        m_platform.alerts->run({QStringLiteral("Vellora could not start"), errorDescription(error), {QStringLiteral("OK")}});
        requestTermination();
    }
}

void AppDelegate::launch(const ServiceConfiguration& configuration) {
    const QString bundleID = configuration.bundleID();

    // A bare second start: the running instance shows its window, this one
    // leaves before it touches the logs or the library.
    if (CallbackUrlServer::requestReopen(bundleID, 1000)) {
        m_handedOver = true;
        m_platform.exit(0);
        return;
    }
    m_callbacks = std::make_unique<CallbackUrlServer>(bundleID);
    connect(m_callbacks.get(), &CallbackUrlServer::reopenRequested, this, &AppDelegate::applicationShouldHandleReopen);
    m_signals = std::make_unique<TerminationSignals>();
    connect(m_signals.get(), &TerminationSignals::received, this, [this] {
        applicationWillTerminate();
        m_platform.exit(0);
    });

    // The window's QML loads from here on, beside the rest of the launch.
    startWindowLoad();
    AppDiagnostics::start(bundleID);

    // The retired conversation model folder: this system never had one.

    m_defaults = std::make_shared<UserDefaults>(bundleID);
    if (m_defaults->foundUnreadable()) {
        if (m_defaults->setAsidePath().isEmpty())
            m_log.error("User defaults could not be read; left in place");
        else
            m_log.error("User defaults could not be read; set aside as ",
                        Public(QFileInfo(m_defaults->setAsidePath()).fileName()));
    }
    if (!m_defaults->saves()) m_log.error("User defaults will not be saved: ", Public(m_defaults->notSavedReason()));
    m_browserSessions = std::make_shared<DesktopBrowserAuthenticationSessionFactory>(*m_callbacks, *m_platform.browser);
    m_model = std::make_unique<NotesModel>(
        configuration, m_defaults, NotesPlatform{m_browserSessions, m_platform.alerts, m_platform.files, m_platform.browser});

    // Both cloud models make their realtime peers with the WebRTC peer.
#ifdef VELLORA_HAS_LIVE_PEER
    m_model->cloudTalk().setPeerFactory(&WebRTCLivePeer::make);
    // A cloud recording's peer logs under the recording's own category.
    WebRTCLivePeerConfiguration recording;
    recording.category = DiagnosticCategory::cloud;
    m_model->cloudRecord().setPeerFactory(WebRTCLivePeer::factory(recording));
#else
    m_model->cloudTalk();
    m_model->cloudRecord();
#endif

    // Sleep, wake and the network's return, kept until the process exits.
    m_cloudVoiceTarget = m_model->voiceWork().systemEventTarget();
    // The network path is followed from right after the first frame: the
    // reachability backend is a plugin whose loading the window need not
    // wait for.
    m_cloudVoiceEvents = std::make_unique<CloudVoiceSystemEvents>(m_model.get(), m_cloudVoiceTarget.get(), false);

    // A relaunch into an update quits the normal way: unsaved drafts are
    // asked about, and a refused quit keeps the update for the next start.
    m_updater = std::make_unique<ProductUpdaterCoordinator>(m_model->voiceContext(), [this] { requestTermination(); });
    m_model->navigation().setSection(QStringLiteral("capture"));

    const QString title = configuration.isDevelopment() ? QStringLiteral("Vellora Dev") : QStringLiteral("Vellora");
    AppAppearance::stored(bundleID, *m_defaults).apply();
    if (!createWindow(title)) {
        m_log.fault("Launch failed: the main window could not be built");
        requestTermination();
        return;
    }
    m_windowController =
        std::make_unique<NotesWindowController>(*m_model, *m_window, bundleID + QStringLiteral(".mainWindow"), *m_defaults);
    // The controller answers "Vellora.showMainWindow" and the model's own request.

    // Centred at every launch, whatever the saved position.
    if (const QScreen* screen = m_window->screen()) {
        const QRect available = screen->availableGeometry();
        m_window->setPosition(available.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }
    m_window->show();
    m_window->raise();
    // What the first frame does not need is built right after it (or soon,
    // should the window not be drawn at all).
    connect(m_window, &QQuickWindow::frameSwapped, this, &AppDelegate::finishAfterFirstFrame, Qt::QueuedConnection);
    QTimer::singleShot(1000, this, &AppDelegate::finishAfterFirstFrame);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) applicationDidBecomeActive();
    });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        application->setQuitOnLastWindowClosed(false);
        connect(application, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitDataRequest, Qt::DirectConnection);
    }
    m_window->requestActivate();
}

void AppDelegate::startWindowLoad() {
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_windowPreload = std::make_unique<WindowPreload>(*m_engine);
    // Alerts are the design system's from here: one shown before the window
    // (a settings file refused at start) is a dialog on its own.
    if (auto alerts = std::dynamic_pointer_cast<QmlAlertPresenter>(m_platform.alerts))
        alerts->attach(m_engine.get(), [this]() -> QWindow* { return m_window; });
}

bool AppDelegate::createWindow(const QString& title) {
    // The window view lives as long as the window; it reads the model with
    // the empty fixture, so every view shows the live state.
    auto* view = new NotesWindowView(*m_model);
    // Every text of the first frame needs the font database and the system
    // font: both are made while the loader thread is still busy with the
    // window's QML, rather than after it.
    QFontDatabase::families();
    static_cast<void>(QFontMetricsF(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).height());
    QQmlComponent component(m_engine.get());
    component.setData("import Vellora.Product\nMainWindow {}\n", QUrl(QStringLiteral("qrc:/vellora/main.qml")));
    // Queued behind the window's own load, so that it is not kept waiting.
    m_windowPreload->firstScreen(*view);
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("windowTitle"), title}, {QStringLiteral("window"), QVariant::fromValue(view)}});
    m_window = qobject_cast<QQuickWindow*>(root);
    if (!m_window) {
        delete root;
        delete view;
        return false;
    }
    view->setParent(m_window);
    // The engine owns the window from here.
    root->setParent(m_engine.get());
    NotesWindowChrome::install(*m_window, title);
    m_window->installEventFilter(this);
    return true;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close) {
        // The window is never destroyed by a close: it is only hidden.
        event->ignore();
        windowCloseRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::windowCloseRequested() {
    if (!m_window || !m_window->isVisible()) return;
    if (!windowShouldClose()) return;
    m_window->hide();
    const auto windows = QGuiApplication::topLevelWindows();
    const bool anotherVisible = std::any_of(windows.begin(), windows.end(), [this](QWindow* window) {
        return window != m_window && window->isVisible() && window->type() != Qt::ToolTip && window->type() != Qt::Popup;
    });
    if (!anotherVisible && applicationShouldTerminateAfterLastWindowClosed()) requestTermination();
}

void AppDelegate::installMenus() {
    if (!m_model) return;
    std::vector<AppMenu::Item> appItems;
    AppMenu::Item about;
    about.title = QStringLiteral("About Vellora");
    about.action = QStringLiteral("showAbout");
    about.perform = [this] { showAbout(); };
    appItems.push_back(std::move(about));
    if (m_updater && m_updater->isAvailable()) {
        AppMenu::Item check;
        check.title = QStringLiteral("Check for Updates…");
        check.action = QStringLiteral("checkForUpdates");
        check.perform = [this] { checkForUpdates(); };
        check.isEnabled = [this] { return canCheckForUpdates(); };
        appItems.push_back(std::move(check));
    }
    m_menu = std::make_unique<AppMenu>(m_model.get(), QStringLiteral("Vellora"));
    AppMenu::Item exportItem;
    exportItem.title = QStringLiteral("Export Diagnostics…");
    exportItem.action = QStringLiteral("exportDiagnostics:");
    exportItem.perform = [this] { exportDiagnostics(); };
    m_menu->install(std::move(appItems), {std::move(exportItem)});
    m_windowResponder = std::make_unique<WindowResponder>(
        *m_window,
        [this] {
            if (m_window) m_window->close();
        },
        [this] { requestTermination(); });
    m_menu->setKeyWindow(m_window);
    m_menu->setWindowResponder(m_windowResponder.get());
    connect(m_menu.get(), &AppMenu::websiteRequested, this, [this](const QUrl& address) { m_platform.browser->open(address); });
}

void AppDelegate::installStatusItem() {
    if (!m_model) return;
    QPointer<AppDelegate> self(this);
    m_statusItem = std::make_unique<StatusItemController>(
        *m_model, [self] { return self && self->m_windowController && self->m_windowController->presentsSheet(); },
        [self] {
            if (self && self->m_windowController) self->m_windowController->show(true);
        },
        m_platform.trayAvailable);
    connect(m_statusItem.get(), &StatusItemController::quitRequested, this, &AppDelegate::requestTermination);
}

void AppDelegate::finishAfterFirstFrame() {
    if (m_afterFirstFrameDone || !m_window) return;
    m_afterFirstFrameDone = true;
    disconnect(m_window, &QQuickWindow::frameSwapped, this, &AppDelegate::finishAfterFirstFrame);
    // The first screen's parts are made: the loads need not be held.
    m_windowPreload.reset();
    // The icon theme's lookup takes milliseconds under X11; the desktop
    // shows the icon as well when it comes a frame after the window.
    QApplication::setWindowIcon(QIcon::fromTheme(build::bundleIdentifierText()));
    // The updater's window (shown only when the updater asks), the menus
    // and the tray item in their launch order, then the network path.
    if (QObject* updater = m_updater ? m_updater->updaterWindowState() : nullptr)
        m_updateWindow.reset(makeUpdateWindow(*m_engine, updater, m_window));
    installMenus();
    installStatusItem();
    if (m_menu) showMenuBar();
    if (m_cloudVoiceEvents) m_cloudVoiceEvents->monitorNetwork();
    // Said once, over the window, so that the user sees what it is about.
    if (m_defaults)
        if (const std::optional<ModalAlert> notice = m_defaults->openingNotice()) m_platform.alerts->run(*notice);
}

void AppDelegate::showMenuBar() {
    // The bar itself is QML, given to the window as its menu bar.
    QQmlComponent bar(m_engine.get());
    bar.setData("import Vellora.App\nAppMenuBar {}\n", QUrl(QStringLiteral("qrc:/vellora/menubar.qml")));
    QObject* item = bar.createWithInitialProperties({{QStringLiteral("appMenu"), QVariant::fromValue<QObject*>(m_menu.get())}});
    if (!item) {
        m_log.error("Main menu could not be built: ", Public(bar.errorString()));
        return;
    }
    item->setParent(m_window);
    m_window->setProperty("menuBar", QVariant::fromValue(item));
}

bool AppDelegate::menuBarShown() const { return m_window && m_window->property("menuBar").value<QObject*>() != nullptr; }

void AppDelegate::applicationDidBecomeActive() { m_log.debug("Became active"); }

bool AppDelegate::applicationShouldHandleReopen() {
    if (m_windowController) m_windowController->show(true);
    return false;
}

bool AppDelegate::applicationShouldTerminate() {
    if (!m_model) return true;
    return m_model->confirmDiscard(QStringLiteral("Quit"));
}

bool AppDelegate::windowShouldClose() {
    if (m_windowController && m_window && !m_windowController->shouldClose(*m_window)) return false;
    if (!m_model) return true;
    return m_model->confirmDiscard(QStringLiteral("Close"));
}

void AppDelegate::requestTermination() {
    if (m_terminating) return;
    m_terminating = true;
    const bool terminate = applicationShouldTerminate();
    m_terminating = false;
    if (!terminate) return;
    applicationWillTerminate();
    m_platform.exit(0);
}

bool AppDelegate::sessionMayEnd() { return applicationShouldTerminate(); }

void AppDelegate::commitDataRequest(QSessionManager& manager) {
    // Without leave to interact no alert can be shown: nothing to refuse.
    if (!manager.allowsInteraction()) return;
    const bool mayEnd = sessionMayEnd();
    manager.release();
    if (!mayEnd) manager.cancel();
}

void AppDelegate::applicationWillTerminate() {
    if (m_willTerminateDone) return;
    m_willTerminateDone = true;
    if (m_windowController) m_windowController->prepareForTermination();
    m_log.notice("Terminating normally");
    DiagnosticFileLog::shared().flush();
}

void AppDelegate::exportDiagnostics() {
    if (!m_model) return;
    const std::optional<QString> destination = m_platform.files->chooseSaveFile(
        {QStringLiteral("Export Diagnostics"),
         QStringLiteral("Creates a zip of recent app logs, crash and hang reports, and a summary of this computer's "
                        "audio setup. It never includes your notes, transcripts, recordings or account details, and "
                        "it is not sent anywhere."),
         diagnosticsFileName(QDateTime::currentDateTimeUtc()),
         {QStringLiteral("Zip archives (*.zip)")},
         true});
    if (!destination || destination->isEmpty()) return;
    try {
        const DiagnosticExport::Receipt receipt = AppDiagnostics::exportTo(m_model->voiceContext(), *destination);
        m_platform.revealer->reveal(receipt.archive);
        // Said where the user chose it, as the notes export is: a file
        // manager may not come to the front.
        m_model->publish(Notice{{},
                                QStringLiteral("Exported diagnostics to \u201C") + QFileInfo(receipt.archive).fileName()
                                    + QStringLiteral("\u201D."),
                                Notice::Kind::success,
                                m_model->here()});
    } catch (const std::exception& error) {
        m_platform.alerts->run(
            {QStringLiteral("Diagnostics could not be exported"), errorDescription(error), {QStringLiteral("OK")}});
    }
}

void AppDelegate::checkForUpdates() {
    if (m_updater) m_updater->checkForUpdates();
}

void AppDelegate::showAbout() {
    if (!m_engine) return;
    if (!m_aboutWindows) {
        // The installation's share/vellora holds the notices; its icon sits
        // in the icon theme folders beside it.
        const QString share = QCoreApplication::applicationDirPath() + QStringLiteral("/../share");
        const QString icon =
            share + QStringLiteral("/icons/hicolor/scalable/apps/") + build::bundleIdentifierText() + QStringLiteral(".svg");
        m_aboutWindows = std::make_unique<ProductAboutWindows>(
            QStringLiteral("Vellora"),
            ProductAboutWindows::Bundle{build::information(), share + QStringLiteral("/vellora"),
                                        QFile::exists(icon) ? QUrl::fromLocalFile(icon) : QUrl()},
            QStringLiteral("VelloraAcknowledgements"),
            ProductAboutWindows::Environment{m_engine.get(), [this]() -> QWindow* { return m_window; }, m_defaults,
                                             [this](const QUrl& url) { m_platform.browser->open(url); }});
    }
    m_aboutWindows->showAbout();
}

bool AppDelegate::canCheckForUpdates() const { return m_updater && m_updater->canCheck(); }

} // namespace vellora
