/*
 * Reports mouse presses that land outside the menu and its row by filtering the events of the
 * whole application. setActive installs or removes the filter; while it is in place, eventFilter
 * tests each press on a window against both handles and emits outsidePress when neither contains
 * it.
 */
#include "VelloraProduct/Presenters/Account/AccountMenuMonitor.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QThread>

namespace vellora {

AccountMenuMonitor::AccountMenuMonitor(QObject* parent) : QObject(parent) {}

AccountMenuMonitor::~AccountMenuMonitor() { uninstall(); }

void AccountMenuMonitor::setActive(bool active) {
    if (active == m_installed) return;
    active ? install() : uninstall();
    Q_EMIT activeChanged();
}

void AccountMenuMonitor::setMenuHandle(VLViewHandle* handle) {
    m_menu = handle;
    Q_EMIT handlesChanged();
}

void AccountMenuMonitor::setRowHandle(VLViewHandle* handle) {
    m_row = handle;
    Q_EMIT handlesChanged();
}

void AccountMenuMonitor::install() {
    if (m_installed || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void AccountMenuMonitor::uninstall() {
    if (!m_installed) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

bool AccountMenuMonitor::contains(const VLViewHandle* handle, const QWindow* window, QPointF scenePosition) {
    // A handle that is null, or has no item, contains nothing; with both unset, each press counts
    // as outside.
    const QQuickItem* item = handle ? handle->item() : nullptr;
    if (!item) return false;
    const QWindow* own = item->window();
    if (!own || !window || own != window) return false;
    // The point is mapped into the item's own coordinates, so its position and transforms are
    // taken into account.
    return item->contains(item->mapFromScene(scenePosition));
}

bool AccountMenuMonitor::eventFilter(QObject* watched, QEvent* event) {
    Q_ASSERT(QThread::currentThread() == thread());
    // A press reaches the filter once for its window and again for each item
    // it is delivered to; the window's copy is the one to judge.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWindowType()) return false;
    const auto* window = static_cast<QWindow*>(watched);
    const auto* press = static_cast<QMouseEvent*>(event);
    const QPointF at = press->scenePosition();
    if (!contains(m_menu, window, at) && !contains(m_row, window, at)) Q_EMIT outsidePress();
    // Returning false passes the event on to its target.
    return false;
}

} // namespace vellora
