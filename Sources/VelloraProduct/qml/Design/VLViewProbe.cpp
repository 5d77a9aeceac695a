#include "VelloraProduct/qml/Design/VLViewProbe.h"

namespace vellora {

void VLViewHandle::setItem(QQuickItem* item) {
    if (m_item == item) return;
    m_item = item;
    Q_EMIT itemChanged();
}

VLViewProbe::VLViewProbe(QQuickItem* parent) : QQuickItem(parent) {}

VLViewProbe::~VLViewProbe() {
    if (m_handle && m_handle->item() == this) m_handle->setItem(nullptr);
}

void VLViewProbe::setHandle(VLViewHandle* handle) {
    if (m_handle == handle) return;
    if (m_handle && m_handle->item() == this) m_handle->setItem(nullptr);
    m_handle = handle;
    if (m_handle) m_handle->setItem(this);
    Q_EMIT handleChanged();
}

void VLViewProbe::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // Each update stores the probe again, as a view that moved to another
    // window is still the one to locate.
    if (m_handle && (change == ItemSceneChange || change == ItemParentHasChanged)) m_handle->setItem(this);
}

} // namespace vellora
