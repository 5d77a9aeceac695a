/*
 * Creates, shows and places the About and acknowledgements windows from their QML types, and makes
 * the update window for its caller. The two windows kept here are built on first use and reused
 * while they exist, so closing one merely hides it. Signals declared in QML lead back to slots
 * here, such as the one that opens the acknowledgements from the About window. The
 * acknowledgements window also has its frame written to the preferences as it moves, resizes or
 * changes visibility, and read back when it is next created.
 */
#include "VelloraProduct/Presenters/About/AboutWindows.h"

#include "VelloraPlatform/BuildInfo.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Presenters/About/AcknowledgementsContent.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

namespace vellora {

ProductAboutWindows::ProductAboutWindows(QString name, Bundle bundle, std::optional<QString> frameAutosaveName,
                                         Environment environment, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_bundle(std::move(bundle)), m_frameAutosaveName(std::move(frameAutosaveName)),
      m_environment(std::move(environment)) {}

ProductAboutWindows::~ProductAboutWindows() {
    // Taking the window down is no move of the user's: the frame it has now
    // is the one to keep.
    saveFrame();
    // Deleting a visible window hides it, which would otherwise call saveFrame() in the middle of
    // destruction. The frame has to be saved before this, while the window still has its geometry.
    if (m_acknowledgements) m_acknowledgements->disconnect(this);
    delete m_about.data();
    delete m_acknowledgements.data();
}

namespace {

// Returns null, with a warning in the log, when the QML cannot be loaded or its root is not a
// window. Otherwise the window belongs to the C++ caller. The properties are set during creation,
// so the QML's bindings see them from the start.
QQuickWindow* createSupportingWindow(QQmlEngine& engine, const QString& type, const QVariantMap& properties,
                                     QWindow* mainWindow) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/About/%1.qml").arg(type)));
    auto* window = qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties));
    if (!window) {
        qWarning("About windows: %s could not be made: %s", qPrintable(type), qPrintable(component.errorString()));
        return nullptr;
    }
    // Keeps the QML engine's garbage collector from deleting a window that C++ still points to.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    if (mainWindow) window->setTransientParent(mainWindow);
    return window;
}

} // namespace

QQuickWindow* makeUpdateWindow(QQmlEngine& engine, QObject* updater, QWindow* mainWindow) {
    return createSupportingWindow(engine, QStringLiteral("UpdateWindow"),
                                  {{QStringLiteral("updater"), QVariant::fromValue(updater)}}, mainWindow);
}

QQuickWindow* ProductAboutWindows::create(const QString& type, const QVariantMap& properties) {
    return createSupportingWindow(*m_environment.engine, type, properties,
                                  m_environment.mainWindow ? m_environment.mainWindow() : nullptr);
}

void ProductAboutWindows::showAbout() {
    if (!m_about) {
        const ProductAboutVersion version(m_bundle.info);
        m_about = create(QStringLiteral("AboutWindow"), {{QStringLiteral("name"), m_name},
                                                         {QStringLiteral("versionLine"), version.versionLine()},
                                                         {QStringLiteral("iconSource"), m_bundle.icon}});
        if (!m_about) return;
        // Signals declared in QML have no C++ member to point to, hence the string form. A
        // misspelled name shows up only at run time, as a failed connection.
        connect(m_about, SIGNAL(openAcknowledgements()), this, SLOT(showAcknowledgementsSlot()));
        connect(m_about, SIGNAL(openMaker()), this, SLOT(openMakerSlot()));
        // Placed only on creation; showing it again leaves it where the user put it.
        placeOverMainWindow(m_about);
    }
    bringForward(m_about);
}

void ProductAboutWindows::showAcknowledgements() {
    // Both states are read before anything is created or shown, because they tell apart a first
    // opening, a reopening and a window already on screen.
    const bool existed = m_acknowledgements != nullptr;
    const bool visible = existed && m_acknowledgements->isVisible();
    if (!existed) {
        m_acknowledgements = create(QStringLiteral("AcknowledgementsWindow"), {});
        if (!m_acknowledgements) return;
        connect(m_acknowledgements, SIGNAL(openWebPage()), this, SLOT(openWebPageSlot()));
        fillAcknowledgements();
        // The size for a first opening; a stored frame replaces it below.
        m_acknowledgements->resize(760, 640);
        bringForward(m_acknowledgements);
        // The frame is placed once the window is shown, which would
        // otherwise apply its declared size over it.
        if (!restoreFrame()) placeOverMainWindow(m_acknowledgements);
        // Saved once the whole move or resize has arrived: the four readings
        // change one after the other.
        const auto save = [this] { saveFrame(); };
        connect(m_acknowledgements, &QWindow::xChanged, this, save, Qt::QueuedConnection);
        connect(m_acknowledgements, &QWindow::yChanged, this, save, Qt::QueuedConnection);
        connect(m_acknowledgements, &QWindow::widthChanged, this, save, Qt::QueuedConnection);
        connect(m_acknowledgements, &QWindow::heightChanged, this, save, Qt::QueuedConnection);
        // Not queued, unlike the others: the frame is saved while the window is being shown or
        // hidden.
        connect(m_acknowledgements, &QWindow::visibleChanged, this, save);
    } else if (!visible) {
        // Closed since: the notices are read and verified again.
        fillAcknowledgements();
        bringForward(m_acknowledgements);
    } else {
        bringForward(m_acknowledgements);
    }
    // The keyboard works in the notices as soon as the window opens.
    QMetaObject::invokeMethod(m_acknowledgements, "focusNotices");
}

void ProductAboutWindows::openWebPageSlot() {
    if (m_environment.openURL) m_environment.openURL(AcknowledgementsContent::webPage());
}

void ProductAboutWindows::fillAcknowledgements() {
    // The old content is fetched before the property is replaced and deleted only later, so
    // bindings can move to the new object first. On the first filling there is none. The new
    // content has the window as its parent and goes away with it.
    auto* old = m_acknowledgements->property("content").value<AcknowledgementsContent*>();
    auto* content = new AcknowledgementsContent(m_bundle.resources, ProductAboutVersion(m_bundle.info), m_acknowledgements);
    m_acknowledgements->setProperty("content", QVariant::fromValue(content));
    if (old) old->deleteLater();
}

void ProductAboutWindows::bringForward(QQuickWindow* window) {
    window->show();
    window->raise();
    window->requestActivate();
}

void ProductAboutWindows::placeOverMainWindow(QQuickWindow* window) const {
    // Without a main window, the primary screen and its centre stand in.
    QWindow* main = m_environment.mainWindow ? m_environment.mainWindow() : nullptr;
    QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QRect frame(QPoint(), window->size());
    frame.moveCenter(main ? main->frameGeometry().center() : available.center());
    // QRect::right() is left plus width minus one, hence the + 1. On an area starting at 0 and
    // 1920 wide, right() is 1919, so a window 760 wide may start at 1160 at most. The std::max
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow; a
    // window larger than the area starts at its left or top edge.
    if (available.isValid()) {
        // Keep the title bar on the main window's screen.
        frame.moveLeft(
            std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width() + 1)));
        frame.moveTop(
            std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - frame.height() + 1)));
    }
    window->setPosition(frame.topLeft());
}

QString ProductAboutWindows::frameKey() const {
    return QString::fromLatin1(build::bundleIdentifier) + QStringLiteral(".frame.") + m_frameAutosaveName.value_or(QString());
}

void ProductAboutWindows::saveFrame() const {
    if (!m_frameAutosaveName || !m_environment.defaults || !m_acknowledgements) return;
    // Saved as "x y width height", for example "100 80 760 640". geometry() leaves out the
    // window's border, as setGeometry() does in restoreFrame(), so repeated saving and restoring
    // does not shift the window.
    const QRect frame = m_acknowledgements->geometry();
    m_environment.defaults->setValue(
        frameKey(), QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

// False means that nothing was applied and the caller must place the window itself.
bool ProductAboutWindows::restoreFrame() {
    if (!m_frameAutosaveName || !m_environment.defaults) return false;
    // A key never written gives an empty string, which splits into one part and is refused by the
    // count.
    const auto parts = m_environment.defaults->value(frameKey()).toString().split(QLatin1Char(' '));
    if (parts.size() != 4) return false;
    bool ok[4];
    const QRect frame(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]), parts[3].toInt(&ok[3]));
    // Text that is no number and frames below 560 by 400 are refused: "100 80 500 640" fails on
    // its width. Negative positions pass, as a screen can lie left of or above the origin.
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || frame.width() < 560 || frame.height() < 400) return false;
    m_acknowledgements->setGeometry(frame);
    return true;
}

} // namespace vellora
