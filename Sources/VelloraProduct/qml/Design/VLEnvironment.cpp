/*
 * Resolves two flags for an object: its own value if one is set, otherwise that of the attached
 * object above it, and false at the top. relink finds the object above on construction and
 * whenever an item's visual parent changes. Signals compare the resolved value before and after,
 * and a change travels down link by link until an object with its own value stops it.
 */
#include "VelloraProduct/qml/Design/VLEnvironment.h"

#include <QQuickItem>
#include <QtQml/qqml.h>

namespace vellora {

namespace {

QObject* visualParent(QObject* owner) {
    // The visual parent comes first, as it can differ from the owning QObject; the latter serves
    // for non-items and for items without a visual parent.
    if (auto* item = qobject_cast<QQuickItem*>(owner)) {
        if (QQuickItem* parent = item->parentItem()) return parent;
    }
    return owner ? owner->parent() : nullptr;
}

} // namespace

VLEnvironment::VLEnvironment(QObject* owner) : QObject(owner) {
    if (auto* item = qobject_cast<QQuickItem*>(owner)) connect(item, &QQuickItem::parentChanged, this, &VLEnvironment::relink);
    relink();
}

VLEnvironment* VLEnvironment::qmlAttachedProperties(QObject* owner) { return new VLEnvironment(owner); }

void VLEnvironment::relink() {
    // this->parent() is the object the values are attached to. Passing true creates the attached
    // object of its parent if need be, whose constructor links upwards in turn, so the chain has
    // no gaps where nothing was set.
    QObject* parent = visualParent(this->parent());
    VLEnvironment* above =
        parent ? qobject_cast<VLEnvironment*>(qmlAttachedPropertiesObject<VLEnvironment>(parent, true)) : nullptr;
    setInherited(above);
}

void VLEnvironment::setInherited(VLEnvironment* above) {
    // Read before the link changes, so that a move between parents with equal values emits
    // nothing.
    const bool content = contentLayer();
    const bool glass = glassApproximation();
    disconnect(m_aboveContent);
    disconnect(m_aboveGlass);
    m_above = above;
    if (above) {
        m_aboveContent = connect(above, &VLEnvironment::contentLayerChanged, this, [this] {
            if (!m_contentLayer.set) emit contentLayerChanged();
        });
        m_aboveGlass = connect(above, &VLEnvironment::glassApproximationChanged, this, [this] {
            if (!m_glassApproximation.set) emit glassApproximationChanged();
        });
    }
    if (content != contentLayer()) emit contentLayerChanged();
    if (glass != glassApproximation()) emit glassApproximationChanged();
}

bool VLEnvironment::contentLayer() const {
    if (m_contentLayer.set) return m_contentLayer.value;
    return m_above ? m_above->contentLayer() : false;
}

void VLEnvironment::setContentLayer(bool value) {
    const bool before = contentLayer();
    // Setting the inherited value again emits nothing but still pins it: later changes above no
    // longer reach this object until the reset.
    m_contentLayer = {true, value};
    if (before != value) emit contentLayerChanged();
}

void VLEnvironment::resetContentLayer() {
    const bool before = contentLayer();
    m_contentLayer = {};
    if (before != contentLayer()) emit contentLayerChanged();
}

bool VLEnvironment::glassApproximation() const {
    if (m_glassApproximation.set) return m_glassApproximation.value;
    return m_above ? m_above->glassApproximation() : false;
}

void VLEnvironment::setGlassApproximation(bool value) {
    const bool before = glassApproximation();
    m_glassApproximation = {true, value};
    if (before != value) emit glassApproximationChanged();
}

void VLEnvironment::resetGlassApproximation() {
    const bool before = glassApproximation();
    m_glassApproximation = {};
    if (before != glassApproximation()) emit glassApproximationChanged();
}

} // namespace vellora
