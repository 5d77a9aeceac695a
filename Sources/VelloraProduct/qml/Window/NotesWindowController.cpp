/*
 * Keeps the main window's frame between launches and brings the window forward on request. The
 * constructor restores the frame stored under the autosave name; it is saved again when the window
 * is hidden and, if still visible, before termination.
 */
#include "VelloraProduct/qml/Window/NotesWindowController.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/qml/Window/NotesWindowChrome.h"

#include <QGuiApplication>
#include <QVariantMap>

namespace vellora {

NotesWindowController::NotesWindowController(NotesModel& model, QQuickWindow& window, QString autosaveName,
                                             UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_model(model), m_window(&window), m_autosaveName(std::move(autosaveName)),
      m_defaults(defaults) {
    restoreFrame();
    // A hidden window keeps its frame for the next launch.
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) saveFrame();
    });
}

void NotesWindowController::restoreFrame() {
    // A missing entry gives an empty map and a missing field reads as 0, so an incomplete size
    // falls below the minimum and is rejected.
    const QVariantMap saved = m_defaults.value(m_autosaveName).toMap();
    const QRect frame(saved.value(QStringLiteral("x")).toInt(), saved.value(QStringLiteral("y")).toInt(),
                      saved.value(QStringLiteral("width")).toInt(), saved.value(QStringLiteral("height")).toInt());
    const QSize minimum = NotesWindowChrome::minimumSize;
    if (saved.isEmpty() || frame.width() < minimum.width() || frame.height() < minimum.height()) {
        // Only the size is set here; the position is left as it was.
        m_window->resize(launchSize);
        return;
    }
    m_window->setGeometry(frame);
}

void NotesWindowController::saveFrame() {
    if (!m_window) return;
    const QRect frame = m_window->geometry();
    m_defaults.setValue(m_autosaveName, QVariantMap{{QStringLiteral("x"), frame.x()},
                                                    {QStringLiteral("y"), frame.y()},
                                                    {QStringLiteral("width"), frame.width()},
                                                    {QStringLiteral("height"), frame.height()}});
}

void NotesWindowController::show(bool activate) {
    if (!m_window) return;
    if (m_window->visibility() == QWindow::Minimized || m_window->visibility() == QWindow::Hidden)
        m_window->setVisibility(QWindow::Windowed);
    m_window->show();
    m_window->raise();
    // With activate false the window is shown and raised but does not ask for the keyboard focus.
    if (activate) m_window->requestActivate();
}

bool NotesWindowController::shouldClose(QQuickWindow&) const { return true; }

bool NotesWindowController::presentsSheet() const {
    // A modal window anywhere in the application counts, not just one over this window. Otherwise
    // the window's own presentsSheet property decides, and it reads as false when it is not set.
    if (QGuiApplication::modalWindow()) return true;
    return m_window && m_window->property("presentsSheet").toBool();
}

void NotesWindowController::prepareForTermination() {
    // A hidden window already saved its frame when it was hidden. The sync comes last so that it
    // includes the frame written here.
    if (m_window && m_window->isVisible()) saveFrame();
    m_defaults.sync();
}

} // namespace vellora
