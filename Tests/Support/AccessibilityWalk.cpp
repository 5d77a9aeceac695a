#include "AccessibilityWalk.h"

#include "AccessibilityEvents.h"
#include "DrawnPixels.h"

#include <QAccessible>
#include <QQuickItem>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <vector>

namespace vellora::test {

namespace {

// One element of the tree with what a screen reader reads of it.
struct Element {
    QAccessibleInterface* interface;
    QQuickItem* item; // null for the window and for elements of no item
    bool shown;       // neither it nor an element above it is reported invisible or off screen
    QString heard;    // its name, description and value, as compared below
    int parent;       // the index of the element above it; -1 for the window
};

// A text as compared: without the direction marks and isolates it is drawn
// with and the pictograms a reader does not say ("↗"), its white space as
// single blanks, case folded.
QString comparable(QString text) {
    static const QRegularExpression marks(QStringLiteral("[\u200e\u200f\u202a-\u202e\u2066-\u2069]|\\p{So}"));
    text.remove(marks);
    return text.simplified().toCaseFolded();
}

std::vector<Element> walkTree(QQuickWindow* window) {
    std::vector<Element> found;
    std::function<void(QAccessibleInterface*, bool, int, int)> walk = [&](QAccessibleInterface* element, bool shown, int depth,
                                                                          int parent) {
        if (!element || !element->isValid() || depth > 200) return;
        // Showing, as assistive technology reads it: neither invisible nor off screen.
        shown = shown && !element->state().invisible && !element->state().offscreen;
        QString heard = element->text(QAccessible::Name) + QLatin1Char('\n') + element->text(QAccessible::Description)
                        + QLatin1Char('\n') + element->text(QAccessible::Value);
        if (QAccessibleTextInterface* text = element->textInterface())
            heard += QLatin1Char('\n') + text->text(0, text->characterCount());
        found.push_back({element, qobject_cast<QQuickItem*>(element->object()), shown, comparable(heard), parent});
        const int self = int(found.size()) - 1;
        for (int i = 0; i < element->childCount(); ++i) walk(element->child(i), shown, depth + 1, self);
    };
    walk(QAccessible::queryAccessibleInterface(window), true, 0, -1);
    return found;
}

// The item's Accessible properties, when it has any.
const QObject* accessibleProperties(const QQuickItem* item) {
    for (const QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child;
    return nullptr;
}
bool hasAccessibility(const QQuickItem* item) { return accessibleProperties(item) != nullptr; }
// The view left the item out of the tree on purpose: it, or the part it
// belongs to, is ignored (before any element that stands for it).
bool leftOut(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (const QObject* properties = accessibleProperties(item)) return properties->property("ignored").toBool();
    return false;
}

bool isControl(const Element& element) {
    if (element.item
        && (element.item->inherits("QQuickControl") || element.item->inherits("QQuickTextInput")
            || element.item->inherits("QQuickTextEdit")))
        return true;
    switch (element.interface->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

bool isButton(const Element& element) {
    switch (element.interface->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// A letter or digit: something a reader can say.
bool saysSomething(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The element is below `above` in the tree.
bool isBelow(const std::vector<Element>& tree, std::size_t index, std::size_t above) {
    for (int up = tree[index].parent; up >= 0; up = tree[std::size_t(up)].parent)
        if (std::size_t(up) == above) return true;
    return false;
}

std::string describe(const Element& element) {
    const QString name = element.interface->text(QAccessible::Name);
    return "\"" + name.left(60).toStdString() + "\" (role " + std::to_string(int(element.interface->role())) + ", "
           + (element.item ? element.item->objectName().toStdString() : std::string()) + ")";
}

// Each rule reads the tree and the window's shown texts and reports its
// faults as sentences.
struct Rule {
    const char* name;
    std::function<std::vector<std::string>(const std::vector<Element>&, const std::vector<QQuickItem*>&)> faults;
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> all{
        {"every shown text is heard",
         [](const std::vector<Element>& tree, const std::vector<QQuickItem*>& texts) {
             std::vector<std::string> faults;
             for (QQuickItem* text : texts) {
                 const QString wanted = comparable(text->property("text").toString());
                 // A text the view leaves out on purpose is spoken for by the
                 // named element around it (a menu entry for its shortcut), or
                 // is said by one beside it (a settings row's title by its value).
                 const QQuickItem* around = text;
                 const QQuickItem* speaker = nullptr;
                 if (leftOut(text)) {
                     while (around->parentItem() && !hasAccessibility(around->parentItem())) around = around->parentItem();
                     for (const QQuickItem* up = text->parentItem(); up && !speaker; up = up->parentItem())
                         if (hasAccessibility(up) && !leftOut(up)) speaker = up;
                 }
                 const bool heard = std::any_of(tree.cbegin(), tree.cend(), [&](const Element& element) {
                     if (!element.shown || !element.item) return false;
                     if (speaker && element.item == speaker && !element.interface->text(QAccessible::Name).isEmpty()) return true;
                     if (element.item == text && element.interface->role() == QAccessible::EditableText) return true;
                     const bool placed = element.item == text || element.item->isAncestorOf(text)
                                         || (around != text && (element.item == around || around->isAncestorOf(element.item)));
                     return placed && element.heard.contains(wanted);
                 });
                 if (!heard)
                     faults.push_back("\"" + text->property("text").toString().left(60).toStdString() + "\" ("
                                      + text->objectName().toStdString() + ") is drawn but not in the accessibility tree");
             }
             return faults;
         }},
        {"nothing hidden is reported showing",
         [](const std::vector<Element>& tree, const std::vector<QQuickItem*>&) {
             std::vector<std::string> faults;
             for (const Element& element : tree) {
                 if (!element.shown || !element.item || drawnInWindow(element.item)) continue;
                 // An element of no size with nothing to say is not met.
                 if (comparable(element.heard).isEmpty() && (element.item->width() <= 0 || element.item->height() <= 0)) continue;
                 faults.push_back(describe(element) + " is reported showing but is not drawn");
             }
             return faults;
         }},
        {"every disabled control is reported disabled",
         [](const std::vector<Element>& tree, const std::vector<QQuickItem*>&) {
             std::vector<std::string> faults;
             for (const Element& element : tree)
                 if (element.shown && element.item && !element.item->isEnabled() && isControl(element)
                     && !element.interface->state().disabled)
                     faults.push_back(describe(element) + " is disabled but reported enabled");
             return faults;
         }},
        {"every button has a name",
         [](const std::vector<Element>& tree, const std::vector<QQuickItem*>&) {
             std::vector<std::string> faults;
             for (const Element& element : tree)
                 if (element.shown && isButton(element) && !saysSomething(element.interface->text(QAccessible::Name)))
                     faults.push_back(describe(element) + " has no name");
             return faults;
         }},
        {"a choice says whether it is chosen",
         [](const std::vector<Element>& tree, const std::vector<QQuickItem*>&) {
             std::vector<std::string> faults;
             for (const Element& element : tree) {
                 const QAccessible::Role role = element.interface->role();
                 if (!element.shown || (role != QAccessible::RadioButton && role != QAccessible::CheckBox)) continue;
                 if (!element.interface->state().checkable)
                     faults.push_back(describe(element) + " is a choice that is not reported checkable");
                 else if (element.item && element.item->property("checked").isValid()
                          && element.item->property("checked").toBool() != bool(element.interface->state().checked))
                     faults.push_back(describe(element) + " is reported " + (element.interface->state().checked ? "" : "not ")
                                      + "chosen against what it shows");
             }
             return faults;
         }},
        {"every dialog has a name, and its title is its heading",
         [](const std::vector<Element>& tree, const std::vector<QQuickItem*>&) {
             std::vector<std::string> faults;
             for (std::size_t index = 0; index < tree.size(); ++index) {
                 const Element& dialog = tree[index];
                 if (!dialog.shown || dialog.interface->role() != QAccessible::Dialog) continue;
                 const QString name = dialog.interface->text(QAccessible::Name);
                 if (!saysSomething(name)) {
                     faults.push_back(describe(dialog) + " is a dialog with no name");
                     continue;
                 }
                 bool titled = false;
                 for (std::size_t below = index + 1; below < tree.size() && !titled; ++below)
                     titled = isBelow(tree, below, index) && tree[below].shown
                              && tree[below].interface->role() == QAccessible::Heading
                              && comparable(tree[below].interface->text(QAccessible::Name)) == comparable(name);
                 if (!titled) faults.push_back(describe(dialog) + " has no heading that says its name");
             }
             return faults;
         }},
        {"the reading order follows the drawn order",
         [](const std::vector<Element>& tree, const std::vector<QQuickItem*>&) {
             // Of two elements side by side under one element, the one read
             // later is not drawn wholly above the one read before it.
             std::vector<std::string> faults;
             std::map<int, std::vector<std::size_t>> children;
             // A popup (a dialog, menu or tip) is read after what opened it,
             // wherever it is drawn, and the menu bar is reached by its own
             // key.
             const auto isPopup = [](const Element& element) {
                 switch (element.interface->role()) {
                 case QAccessible::Dialog:
                 case QAccessible::PopupMenu:
                 case QAccessible::ToolTip:
                 case QAccessible::MenuBar:
                     return true;
                 default:
                     return element.item && element.item->inherits("QQuickPopupItem");
                 }
             };
             for (std::size_t index = 0; index < tree.size(); ++index)
                 if (tree[index].shown && tree[index].parent >= 0 && !tree[index].interface->rect().isEmpty()
                     && !isPopup(tree[index]))
                     children[tree[index].parent].push_back(index);
             for (const auto& [parent, indices] : children)
                 for (std::size_t later = 1; later < indices.size(); ++later)
                     for (std::size_t earlier = 0; earlier < later; ++earlier) {
                         const QRect before = tree[indices[earlier]].interface->rect();
                         const QRect after = tree[indices[later]].interface->rect();
                         const bool sideBySide = std::min(before.right(), after.right()) > std::max(before.left(), after.left());
                         if (sideBySide && after.bottom() < before.top()) {
                             faults.push_back(describe(tree[indices[later]]) + " is read after "
                                              + describe(tree[indices[earlier]]) + " but drawn above it");
                             break;
                         }
                     }
             return faults;
         }},
    };
    return all;
}

// Accessibility on, as with a screen reader running, for the walk; off again
// after it when it was off.
class ScreenReader {
public:
    ScreenReader() : m_wasActive(QAccessible::isActive()) {
        if (!m_wasActive) platform()->setActive(true);
    }
    ~ScreenReader() {
        if (!m_wasActive) platform()->setActive(false);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

private:
    static QPlatformAccessibility* platform() { return QGuiApplicationPrivate::platform_integration->accessibility(); }
    bool m_wasActive;
};

} // namespace

int expectAccessibleWindow(QQuickWindow* window, const QImage& image, const std::string& where) {
    if (!window) return 0;
    ScreenReader reader;
    const std::vector<Element> tree = walkTree(window);
    const std::vector<QQuickItem*> texts = shownTexts(window, image);
    int count = 0;
    for (const Rule& rule : rules())
        for (const std::string& fault : rule.faults(tree, texts)) {
            ++count;
            ADD_FAILURE() << where << " · " << rule.name << ": " << fault;
        }
    return count;
}

} // namespace vellora::test
