#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// A weak reference to the item that stands for a view, shared between the
// probe that fills it and the code that hit-tests against it. It never keeps
// the item alive.
class VLViewHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item NOTIFY itemChanged)

public:
    using QObject::QObject;
    QQuickItem* item() const { return m_item.data(); }
    void setItem(QQuickItem* item);

Q_SIGNALS:
    void itemChanged();

private:
    QPointer<QQuickItem> m_item;
};

// Placed as the background of a view (filling it), it puts itself into
// `handle`, so its frame and window are the view's.
class VLViewProbe : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vellora::VLViewHandle* handle READ handle WRITE setHandle NOTIFY handleChanged)

public:
    explicit VLViewProbe(QQuickItem* parent = nullptr);
    ~VLViewProbe() override;
    VLViewHandle* handle() const { return m_handle.data(); }
    void setHandle(VLViewHandle* handle);

Q_SIGNALS:
    void handleChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QPointer<VLViewHandle> m_handle;
};

} // namespace vellora
