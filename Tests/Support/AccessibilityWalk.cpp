#include "AccessibilityWalk.h"

#include "AccessibilityEvents.h"
#include "DrawnPixels.h"

#include <QAccessible>
#include <QQuickItem>
#include <QRegularExpression>
#include <functional>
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
    std::function<void(QAccessibleInterface*, bool, int)> walk = [&](QAccessibleInterface* element, bool shown, int depth) {
        if (!element || !element->isValid() || depth > 200) return;
        // Showing, as assistive technology reads it: neither invisible nor off screen.
        shown = shown && !element->state().invisible && !element->state().offscreen;
        QString heard = element->text(QAccessible::Name) + QLatin1Char('\n') + element->text(QAccessible::Description)
                        + QLatin1Char('\n') + element->text(QAccessible::Value);
        if (QAccessibleTextInterface* text = element->textInterface())
            heard += QLatin1Char('\n') + text->text(0, text->characterCount());
        found.push_back({element, qobject_cast<QQuickItem*>(element->object()), shown, comparable(heard)});
        for (int i = 0; i < element->childCount(); ++i) walk(element->child(i), shown, depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), true, 0);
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
