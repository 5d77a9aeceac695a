#include "VelloraProduct/qml/Design/VLAccessibility.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qaccessiblequickview_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <algorithm>

namespace vellora {

namespace {

bool isControl(const QQuickItem* item) {
    return item->inherits("QQuickControl") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// A delegate an item view keeps aside for reuse: it stays where it was,
// visible, but is no longer drawn and has no row.
bool keptForReuse(const QQuickItem* item) {
    for (; item; item = item->parentItem()) {
        const QQuickItem* content = item->parentItem();
        const QQuickItem* view = content ? content->parentItem() : nullptr;
        if (!view || !view->inherits("QQuickItemView") || view->property("contentItem").value<QQuickItem*>() != content) continue;
        const QQmlContext* context = qmlContext(item);
        return context && context->contextProperty(QStringLiteral("index")).toInt() == -1;
    }
    return false;
}

// None of the item is inside the window and every clipping ancestor: it is
// scrolled or clipped away (or has no size).
bool clippedAway(const QQuickItem* item) {
    if (!item->window()) return true;
    QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    shown &= QRectF(QPointF(0, 0), QSizeF(item->window()->size()));
    for (const QQuickItem* up = item->parentItem(); up && !shown.isEmpty(); up = up->parentItem())
        if (up->clip()) shown &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    return shown.isEmpty();
}

// The content of an item view: its rows, header and footer are its
// children in the order they were made, not in the order they are drawn.
bool isViewContent(const QQuickItem* item) {
    const QQuickItem* view = item->parentItem();
    return view && view->inherits("QQuickItemView") && view->property("contentItem").value<QQuickItem*>() == item;
}

// The content of the nearest item view that holds `child` below `element`.
const QQuickItem* viewContentAbove(const QQuickItem* child, const QQuickItem* element) {
    for (const QQuickItem* up = child->parentItem(); up && up != element; up = up->parentItem())
        if (isViewContent(up)) return up;
    return nullptr;
}

// Qt Quick's children of an element, those inside an item view top to
// bottom, then left to right, as a reader moves through what is drawn. The
// elements of one view stand together among the children (an item of no
// accessibility of its own is stood for by its children, in place).
QList<QQuickItem*> inReadingOrder(QList<QQuickItem*> children, const QQuickItem* element) {
    for (qsizetype first = 0; first < children.size();) {
        const QQuickItem* content = viewContentAbove(children[first], element);
        qsizetype end = first + 1;
        while (end < children.size() && viewContentAbove(children[end], element) == content) ++end;
        if (content)
            std::stable_sort(children.begin() + first, children.begin() + end, [content](QQuickItem* a, QQuickItem* b) {
                const QPointF at = a->mapToItem(content, QPointF(0, 0));
                const QPointF bt = b->mapToItem(content, QPointF(0, 0));
                return at.y() != bt.y() ? at.y() < bt.y() : at.x() < bt.x();
            });
        first = end;
    }
    return children;
}

// An element whose children are read in the order `readingOrder()` gives.
template <typename Base>
class ReadInOrder : public Base {
public:
    using Base::Base;
    QAccessibleInterface* child(int index) const override {
        const QList<QQuickItem*> children = readingOrder();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index)) : nullptr;
    }
    int childCount() const override { return int(readingOrder().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return int(readingOrder().indexOf(qobject_cast<QQuickItem*>(child->object())));
    }

protected:
    virtual QList<QQuickItem*> readingOrder() const = 0;
};

class MendedItemAccessible final : public ReadInOrder<QAccessibleQuickItem> {
public:
    explicit MendedItemAccessible(QQuickItem* item) : ReadInOrder(item) {}

    // An auto-exclusive checkable button is one choice of a group, a radio
    // button; Qt Quick 6.4 reports every checkable button as a check box.
    QAccessible::Role role() const override {
        const QAccessible::Role reported = QAccessibleQuickItem::role();
        const QQuickItem* shown = item();
        if (reported == QAccessible::CheckBox && shown && shown->inherits("QQuickAbstractButton")
            && !shown->inherits("QQuickCheckBox") && shown->property("autoExclusive").toBool())
            return QAccessible::RadioButton;
        return reported;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        const QQuickItem* shown = item();
        if (!shown) return state;
        if (!shown->isEnabled() && isControl(shown)) state.disabled = true;
        if (keptForReuse(shown)) state.invisible = true;
        if (!state.invisible && clippedAway(shown)) state.offscreen = true;
        return state;
    }

private:
    QList<QQuickItem*> readingOrder() const override { return inReadingOrder(childItems(), item()); }
};

// The window: its top elements in the order they are drawn too.
class MendedWindowAccessible final : public ReadInOrder<QAccessibleQuickWindow> {
public:
    explicit MendedWindowAccessible(QQuickWindow* window) : ReadInOrder(window) {}

private:
    QList<QQuickItem*> readingOrder() const override {
        QList<QQuickItem*> children;
        for (int index = 0, count = QAccessibleQuickWindow::childCount(); index < count; ++index)
            if (QAccessibleInterface* made = QAccessibleQuickWindow::child(index))
                if (auto* item = qobject_cast<QQuickItem*>(made->object())) children.append(item);
        auto* shown = qobject_cast<QQuickWindow*>(object());
        return inReadingOrder(children, shown ? shown->contentItem() : nullptr);
    }
};

// A control's change of enabled state, told to a listening reader.
void announceEnabledChanges(QQuickItem* item) {
    static const char* const watchedKey = "_vellora_enabledAnnounced";
    if (!isControl(item) || item->property(watchedKey).toBool()) return;
    item->setProperty(watchedKey, true);
    QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
        // Not as the item leaves its parent on its way out: nothing is told
        // of an item being destroyed.
        if (!QAccessible::isActive() || !item->parentItem() || !item->window()) return;
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    });
}

QAccessibleInterface* itemAccessibility(const QString& className, QObject* object) {
    // Factories are asked for an object's own class before its bases (Qt
    // Quick's answers for QQuickItem), so answering for the most derived
    // class answers first, whatever the order of installation.
    if (!object || className != QLatin1String(object->metaObject()->className())) return nullptr;
    if (auto* window = qobject_cast<QQuickWindow*>(object)) return new MendedWindowAccessible(window);
    if (!object->isQuickItemType()) return nullptr;
    auto* item = static_cast<QQuickItem*>(object);
    if (!QQuickItemPrivate::get(item)->isAccessible) return nullptr;
    announceEnabledChanges(item);
    return new MendedItemAccessible(item);
}

} // namespace

void installItemAccessibility() { QAccessible::installFactory(&itemAccessibility); }

} // namespace vellora
