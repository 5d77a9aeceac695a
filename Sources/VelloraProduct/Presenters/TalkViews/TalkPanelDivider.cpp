/*
 * Lets the user resize the Talk panel by mouse or through accessibility actions. All of these
 * changes pass through adjust, which clamps the width, stores it and emits moved; commit follows
 * once when a step, a restore or a drag is finished. A drag lives in two optionals: m_pressX from
 * the press on, and m_dragStart once the pointer has really moved. Release and ungrab both clear
 * them, so whichever comes first ends the drag.
 */
#include "VelloraProduct/Presenters/TalkViews/TalkPanelDivider.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickWindow>
#include <cmath>

namespace vellora {

namespace {

// The divider as one adjustable accessibility element: its width as the
// value, increase and decrease by one step, and "Restore Standard Width",
// which Qt Quick's own accessibility of an item cannot offer.
class TalkPanelDividerAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit TalkPanelDividerAccessible(TalkPanelDivider* divider) : QAccessibleObject(divider), m_divider(divider) {}

    // The cast to the action interface comes before the conversion to void*, because that second
    // base has its own address within the object; returning plain this would hand out the wrong
    // pointer.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!m_divider || !m_divider->isVisible()) state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (!m_divider) return {};
        switch (kind) {
        case QAccessible::Name:
            return QStringLiteral("Talk panel width");
        case QAccessible::Value:
            // The fraction is cut off, not rounded: 287.9 reads as "287 points".
            return QStringLiteral("%1 points").arg(qint64(std::trunc(m_divider->panelWidth())));
        case QAccessible::Description:
            return QStringLiteral("Drag to resize. Double-click to restore the standard width.");
        default:
            return {};
        }
    }
    // The item's rectangle goes from its own coordinates to the scene and from there to the
    // screen, where assistive tools expect it. Without a window there is no screen position, so it
    // is empty.
    QRect rect() const override {
        if (!m_divider || !m_divider->window()) return {};
        const QRectF scene = m_divider->mapRectToScene(QRectF(0, 0, m_divider->width(), m_divider->height()));
        return QRect(m_divider->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    QWindow* window() const override { return m_divider ? m_divider->window() : nullptr; }
    // Not every item has an accessible interface, so the nearest ancestor that has one is taken,
    // and the window if none does.
    QAccessibleInterface* parent() const override {
        if (!m_divider) return nullptr;
        for (QQuickItem* up = m_divider->parentItem(); up; up = up->parentItem())
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(up)) return found;
        return m_divider->window() ? QAccessible::queryAccessibleInterface(m_divider->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction(), TalkPanelDivider::restoreActionName}; }
    QString localizedActionDescription(const QString& name) const override { return name; }
    void doAction(const QString& name) override {
        if (!m_divider) return;
        if (name == increaseAction())
            m_divider->increment();
        else if (name == decreaseAction())
            m_divider->decrement();
        else if (name == TalkPanelDivider::restoreActionName)
            m_divider->restoreStandardWidth();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The item can be destroyed while this interface is still held; the pointer then turns null,
    // which the methods using it test first.
    QPointer<TalkPanelDivider> m_divider;
};

// Null for any other object lets Qt go on to the next factory.
QAccessibleInterface* dividerAccessibility(const QString&, QObject* object) {
    if (auto* divider = qobject_cast<TalkPanelDivider*>(object)) return new TalkPanelDividerAccessible(divider);
    return nullptr;
}

} // namespace

TalkPanelDivider::TalkPanelDivider(QQuickItem* parent) : QQuickItem(parent) {
    // Installed once; factories are asked most recent first, so this one
    // answers for the divider before Qt Quick's generic one.
    static const bool installed = [] {
        QAccessible::installFactory(&dividerAccessibility);
        return true;
    }();
    (void)installed;
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setZ(1);
}

TalkPanelDivider::~TalkPanelDivider() = default;

// Stores the width as given; clamping is done in adjust only. The equality test stops a binding
// that writes the value back from signalling again, and assistive tools are told only while
// accessibility is active.
void TalkPanelDivider::setPanelWidth(double width) {
    if (m_width == width) return;
    m_width = width;
    Q_EMIT panelWidthChanged();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_width);
        QAccessible::updateAccessibility(&event);
    }
}

// A new bound does not move the current width; it counts from the next adjust.
void TalkPanelDivider::setLower(double lower) {
    if (m_range.lower == lower) return;
    m_range.lower = lower;
    Q_EMIT rangeChanged();
}

void TalkPanelDivider::setUpper(double upper) {
    if (m_range.upper == upper) return;
    m_range.upper = upper;
    Q_EMIT rangeChanged();
}

// The moved signal is sent even when the width stays the same, for example when a drag goes on
// past a bound.
void TalkPanelDivider::adjust(double width) {
    const double value = TalkPanelWidth::clamped(width, m_range);
    setPanelWidth(value);
    Q_EMIT moved(value);
}

void TalkPanelDivider::increment() {
    adjust(m_width + TalkPanelWidth::step);
    // Commits m_width, which adjust has already clamped, and not the requested sum.
    Q_EMIT commit(m_width);
}

void TalkPanelDivider::decrement() {
    adjust(m_width - TalkPanelWidth::step);
    Q_EMIT commit(m_width);
}

void TalkPanelDivider::restoreStandardWidth() {
    adjust(TalkPanelWidth::standard);
    Q_EMIT commit(m_width);
}

void TalkPanelDivider::updateCursor() {
    // A cursor shape holds no stack: the item shows the split cursor while
    // it is hovered or dragged and the surroundings' cursor otherwise.
    if (m_hovering || m_dragStart)
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
}

void TalkPanelDivider::hoverEnterEvent(QHoverEvent* event) {
    m_hovering = true;
    updateCursor();
    Q_EMIT activeChanged();
    event->accept();
}

void TalkPanelDivider::hoverLeaveEvent(QHoverEvent* event) {
    m_hovering = false;
    updateCursor();
    Q_EMIT activeChanged();
    event->accept();
}

void TalkPanelDivider::mousePressEvent(QMouseEvent* event) {
    // The position is kept in scene coordinates because the divider itself can move as the panel
    // is resized, which would shift positions measured within the item. Accepting the press makes
    // this item receive the moves and the release that follow.
    m_pressX = event->scenePosition().x();
    event->accept();
}

void TalkPanelDivider::mouseMoveEvent(QMouseEvent* event) {
    // Without a recorded press, as after a double-click, moves are ignored.
    if (!m_pressX) return;
    const double translation = event->scenePosition().x() - *m_pressX;
    // A drag begins once the pointer has moved a point; every change of one
    // drag is measured from the width it began with.
    if (!m_dragStart) {
        if (std::abs(translation) < 1) return;
        m_dragStart = m_width;
        updateCursor();
        Q_EMIT activeChanged();
    }
    // Moving left widens the panel: from a starting width of 300, a pointer 20 points further left
    // gives 300 - (-20) = 320 before clamping. Measuring from the start means that a pointer
    // coming back from beyond a bound meets the divider where it left it.
    adjust(*m_dragStart - translation);
    event->accept();
}

void TalkPanelDivider::mouseReleaseEvent(QMouseEvent* event) {
    m_pressX.reset();
    // A click that never became a drag commits nothing.
    if (m_dragStart) {
        m_dragStart.reset();
        updateCursor();
        Q_EMIT activeChanged();
        Q_EMIT commit(m_width);
    }
    event->accept();
}

void TalkPanelDivider::mouseDoubleClickEvent(QMouseEvent* event) {
    // Forgetting the press keeps small moves before the final release from starting a drag. That
    // release then finds no drag, so the restored width is committed once only.
    m_pressX.reset();
    restoreStandardWidth();
    event->accept();
}

void TalkPanelDivider::mouseUngrabEvent() {
    // A drag the window took away still ends, and commits once.
    m_pressX.reset();
    // After an ordinary release the drag is already cleared, so a later ungrab commits nothing
    // more.
    if (!m_dragStart) return;
    m_dragStart.reset();
    updateCursor();
    Q_EMIT activeChanged();
    Q_EMIT commit(m_width);
}

} // namespace vellora
