#include "VelloraProduct/qml/Design/VLStatusAlert.h"

#include <QAccessible>
#include <QMetaObject>

namespace vellora {

void VLStatusAlert::setItem(QQuickItem* item) {
    if (m_item == item) return;
    m_item = item;
    Q_EMIT itemChanged();
}

void VLStatusAlert::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    Q_EMIT textChanged();
    // On the next turn: the item's own name and role, bound to the same
    // sentence, are current by then, so the reader speaks the new one.
    // Sentences that follow each other within one turn make one alert.
    if (!m_text.isEmpty() && !m_pending) {
        m_pending = true;
        QMetaObject::invokeMethod(this, &VLStatusAlert::post, Qt::QueuedConnection);
    }
}

void VLStatusAlert::post() {
    m_pending = false;
    if (!m_item || m_text.isEmpty() || !QAccessible::isActive()) return;
    QAccessibleEvent alert(m_item.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace vellora
