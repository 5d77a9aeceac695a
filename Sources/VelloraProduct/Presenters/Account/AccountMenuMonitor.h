#pragma once

#include "VelloraProduct/qml/Design/VLViewProbe.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// While `active`, watches every mouse press of the application and reports
// the ones outside both the menu's and the row's items (a press in another
// window included). It never takes the press: the click still reaches its
// target.
class AccountMenuMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(vellora::VLViewHandle* menuHandle READ menuHandle WRITE setMenuHandle NOTIFY handlesChanged)
    Q_PROPERTY(vellora::VLViewHandle* rowHandle READ rowHandle WRITE setRowHandle NOTIFY handlesChanged)

public:
    explicit AccountMenuMonitor(QObject* parent = nullptr);
    ~AccountMenuMonitor() override;

    bool active() const { return m_installed; }
    void setActive(bool active);
    VLViewHandle* menuHandle() const { return m_menu.data(); }
    void setMenuHandle(VLViewHandle* handle);
    VLViewHandle* rowHandle() const { return m_row.data(); }
    void setRowHandle(VLViewHandle* handle);

    // Whether a press at `scenePosition` of `window` lies within the item of
    // `handle` (same window, inside its bounds).
    static bool contains(const VLViewHandle* handle, const QWindow* window, QPointF scenePosition);

Q_SIGNALS:
    void activeChanged();
    void handlesChanged();
    void outsidePress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void install();
    void uninstall();

    QPointer<VLViewHandle> m_menu;
    QPointer<VLViewHandle> m_row;
    bool m_installed = false;
};

} // namespace vellora
