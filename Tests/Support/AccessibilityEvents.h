#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>
#include <vector>

// The offscreen platform has no accessibility bridge that would switch
// accessibility on: without this no accessibility event of the process ever
// reaches an update handler.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace vellora::test {

// One accessibility element as a screen reader meets it.
struct AccessibleElement {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QObject* object = nullptr;
};

// Every shown element of the window's accessibility tree, walked from the
// window through the children each element reports, as an assistive
// technology walks it.
inline std::vector<AccessibleElement> accessibleTree(QWindow* window) {
    std::vector<AccessibleElement> found;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* element, int depth) {
        if (!element || !element->isValid() || element->state().invisible || depth > 100) return;
        found.push_back({element->role(), element->text(QAccessible::Name), element->object()});
        for (int i = 0; i < element->childCount(); ++i) walk(element->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return found;
}

// While it lives, accessibility is on, as with a screen reader running, and
// every accessibility event of the process is kept: its type and object.
class AccessibilityEvents {
public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object;
    };

    AccessibilityEvents() {
        received().clear();
        m_previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            received().push_back({event->type(), event->object()});
        });
        platform()->setActive(true);
    }
    ~AccessibilityEvents() {
        platform()->setActive(false);
        QAccessible::installUpdateHandler(m_previous);
        received().clear();
    }
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    void clear() { received().clear(); }
    // The types of the events posted for `object`, in order.
    std::vector<QAccessible::Event> of(const QObject* object) const {
        std::vector<QAccessible::Event> types;
        for (const Event& event : received())
            if (event.object == object) types.push_back(event.type);
        return types;
    }

private:
    static std::vector<Event>& received() {
        static std::vector<Event> events;
        return events;
    }
    static QPlatformAccessibility* platform() { return QGuiApplicationPrivate::platform_integration->accessibility(); }

    QAccessible::UpdateHandler m_previous = nullptr;
};

} // namespace vellora::test
