#include "VelloraProduct/qml/Design/VLAccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMetaType>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QVersionNumber>
#include <QtQml/qqml.h>
#include <new>

// Qt Quick's accessibility of an item, declared only as far as used here:
// its header is not installed. It is made with its own constructor in memory
// of its size and used only through the public interface it implements.
class QAccessibleQuickItem : public QAccessibleObject {
public:
    explicit QAccessibleQuickItem(QQuickItem* item);
    // Deleting through it reaches the real destructor by its vtable.
    ~QAccessibleQuickItem() override {}
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    // Qt Quick answers for an item only when this holds.
    bool isAccessible() const;
};

namespace vellora {

namespace {

// The size of Qt Quick 6.4's item accessibility, as its own factory
// allocates it.
constexpr std::size_t quickItemAccessibleSize = 0x38;

bool isControl(const QQuickItem* item) {
    return item->inherits("QQuickControl") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool layoutKnown() {
    static const bool known = QLibraryInfo::version() == QVersionNumber(6, 4, 2);
    return known;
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

// Qt Quick's accessibility of an item, adding what it leaves out: a
// disabled control is disabled, a row its view keeps aside for reuse is not
// shown, and an item scrolled or clipped out of sight is off screen.
class ItemAccessible final : public QAccessibleInterface {
public:
    ItemAccessible(QQuickItem* item, QAccessibleQuickItem* quick) : m_item(item), m_quick(quick) {
        if (!isControl(item)) return;
        QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            if (!QAccessible::isActive()) return;
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }
    ~ItemAccessible() override { delete m_quick; }
    ItemAccessible(const ItemAccessible&) = delete;
    ItemAccessible& operator=(const ItemAccessible&) = delete;

    QAccessible::State state() const override {
        QAccessible::State state = m_quick->state();
        if (!m_item) return state;
        if (!m_item->isEnabled() && isControl(m_item)) state.disabled = true;
        if (keptForReuse(m_item)) state.invisible = true;
        if (!state.invisible && clippedAway(m_item)) state.offscreen = true;
        return state;
    }

    bool isValid() const override { return m_quick->isValid(); }
    QObject* object() const override { return m_quick->object(); }
    QWindow* window() const override { return m_quick->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
        return m_quick->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_quick->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_quick->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_quick->parent(); }
    QAccessibleInterface* child(int index) const override { return m_quick->child(index); }
    int childCount() const override { return m_quick->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_quick->indexOfChild(child); }
    QString text(QAccessible::Text kind) const override { return m_quick->text(kind); }
    void setText(QAccessible::Text kind, const QString& text) override { m_quick->setText(kind, text); }
    QRect rect() const override { return m_quick->rect(); }
    QAccessible::Role role() const override { return m_quick->role(); }
    QColor foregroundColor() const override { return m_quick->foregroundColor(); }
    QColor backgroundColor() const override { return m_quick->backgroundColor(); }
    void* interface_cast(QAccessible::InterfaceType type) override { return m_quick->interface_cast(type); }

private:
    QPointer<QQuickItem> m_item;
    QAccessibleQuickItem* m_quick;
};

// The item's Accessible properties, once they exist (Qt Quick makes them
// for controls while accessibility is on, QML for any item that sets one).
QObject* accessibleProperties(const QObject* item) {
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child;
    return nullptr;
}

// A text as a reader hears it: plain, without the direction isolates and
// marks it is drawn with, its white space as single blanks.
QString heard(const QString& text) {
    static const QRegularExpression marks(QStringLiteral("[\u200e\u200f\u202a-\u202e\u2066-\u2069]"));
    QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return plain.remove(marks).simplified();
}

} // namespace

// The name of a text given accessibility below: its sentence, kept as the
// text changes (Qt Quick announces the change of a name).
class AccessibleTextName final : public QObject {
    Q_OBJECT

public:
    AccessibleTextName(QQuickItem* text, QObject* properties) : QObject(properties), m_text(text), m_properties(properties) {}

public Q_SLOTS:
    void update() {
        if (m_text && m_properties) m_properties->setProperty("name", heard(m_text->property("text").toString()));
    }

private:
    QPointer<QQuickItem> m_text;
    QPointer<QObject> m_properties;
};

namespace {

void answerFirst();

// The texts of a window that have no accessibility of their own yet, given
// static text's role and their sentence as name while they show one that
// no control around them says.
class TextAccessibility final : public QObject {
public:
    static TextAccessibility& instance() {
        static TextAccessibility* made = new TextAccessibility(qApp);
        return *made;
    }

    void watch(QQuickWindow* window) {
        if (!window || window->property(watchedKey).toBool()) return;
        window->setProperty(watchedKey, true);
        // Each frame drawn while a reader listens: the texts it shows have appeared by then.
        connect(window, &QQuickWindow::afterAnimating, this, [this, window] {
            if (QAccessible::isActive()) sweep(window);
        });
        if (QAccessible::isActive()) sweep(window);
    }

    // As a reader starts: controls that were told before this factory answers
    // first (their own observers ran earlier) were given Qt Quick's plain
    // accessibility; they are given this one.
    void sweepAll(bool starting = false) {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
                if (starting && quick->contentItem()) replacePlain(quick->contentItem());
                if (quick->property(watchedKey).toBool())
                    sweep(quick);
                else
                    watch(quick);
            }
    }

private:
    static constexpr const char* watchedKey = "_vellora_textAccessibility";
    static constexpr const char* givenKey = "_vellora_textAccessible";

    explicit TextAccessibility(QObject* parent) : QObject(parent) {
        static Observer observer(this);
        QAccessible::installActivationObserver(&observer);
    }

    struct Observer final : QAccessible::ActivationObserver {
        explicit Observer(TextAccessibility* owner) : owner(owner) {}
        void accessibilityActiveChanged(bool active) override {
            if (!active) return;
            answerFirst();
            owner->sweepAll(true);
        }
        TextAccessibility* owner;
    };

    static void replacePlain(QQuickItem* item) {
        if (isControl(item) && layoutKnown()) {
            QAccessibleInterface* made = QAccessible::queryAccessibleInterface(item);
            if (made && !dynamic_cast<ItemAccessible*>(made)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
        for (QQuickItem* child : item->childItems()) replacePlain(child);
    }

    void sweep(QQuickWindow* window) {
        if (window->contentItem()) sweep(window->contentItem());
    }

    void sweep(QQuickItem* item) {
        const bool text =
            item->inherits("QQuickText") || (item->inherits("QQuickTextEdit") && item->property("readOnly").toBool());
        if (text && !item->property(givenKey).toBool() && !accessibleProperties(item) && !saidAround(item)) give(item);
        for (QQuickItem* child : item->childItems()) sweep(child);
    }

    // A control around the text says it (a button its label), or a field
    // shows it as its hint.
    static bool saidAround(const QQuickItem* text) {
        const QString sentence = heard(text->property("text").toString());
        if (sentence.isEmpty()) return true;
        for (const QQuickItem* up = text->parentItem(); up; up = up->parentItem()) {
            if (up->inherits("QQuickTextInput") || up->inherits("QQuickTextField") || up->inherits("QQuickTextArea")) return true;
            QString said = up->property("text").toString();
            if (const QObject* properties = accessibleProperties(up)) {
                // A part the view left out (an avatar's initials) is spoken for by the element around it.
                if (properties->property("ignored").toBool()) return true;
                said += QLatin1Char('\n') + properties->property("name").toString() + QLatin1Char('\n')
                        + properties->property("description").toString();
            }
            if (up->inherits("QQuickControl") && heard(said).contains(sentence)) return true;
            if (accessibleProperties(up) && !up->inherits("QQuickControl")) return heard(said).contains(sentence);
        }
        return false;
    }

    static void give(QQuickItem* text) {
        static const QMetaType type = QMetaType::fromName("QQuickAccessibleAttached*");
        const QMetaObject* meta = type.isValid() ? type.metaObject() : nullptr;
        if (!meta) return;
        QObject* properties = qmlAttachedPropertiesObject(text, qmlAttachedPropertiesFunction(text, meta), true);
        if (!properties) return;
        text->setProperty(givenKey, true);
        properties->setProperty("role", QVariant::fromValue(QAccessible::StaticText));
        auto* name = new AccessibleTextName(text, properties);
        name->update();
        const QMetaProperty sentence = text->metaObject()->property(text->metaObject()->indexOfProperty("text"));
        const QMetaMethod update = name->metaObject()->method(name->metaObject()->indexOfSlot("update()"));
        if (sentence.hasNotifySignal()) QObject::connect(text, sentence.notifySignal(), name, update);
    }
};

QAccessibleInterface* controlAccessibility(const QString&, QObject* object) {
    if (auto* window = qobject_cast<QQuickWindow*>(object)) {
        // A reader has met the window: its texts are given accessibility from now on.
        TextAccessibility::instance().watch(window);
        return nullptr;
    }
    if (!layoutKnown() || !object || !object->isQuickItemType()) return nullptr;
    auto* item = static_cast<QQuickItem*>(object);
    auto* quick = new (::operator new(quickItemAccessibleSize)) QAccessibleQuickItem(item);
    if (!quick->isAccessible()) {
        delete quick;
        return nullptr;
    }
    return new ItemAccessible(item, quick);
}

// Factories are asked most recent first: made the most recent again, this
// one answers for Qt Quick's items before Qt Quick's own, whenever that was
// installed.
void answerFirst() {
    QAccessible::removeFactory(&controlAccessibility);
    QAccessible::installFactory(&controlAccessibility);
}

} // namespace

void installAccessibility() {
    answerFirst();
    TextAccessibility::instance();
}

} // namespace vellora

#include "VLAccessibility.moc"
