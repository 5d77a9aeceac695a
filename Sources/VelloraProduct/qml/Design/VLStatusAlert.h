#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// Calls a failure to the screen reader's attention: each time `text` turns
// into a new sentence that is not empty, an accessibility alert of `item`
// is posted. Qt Quick already reports a changed accessible name, which is
// enough for a status; a failure must be spoken even where the user is not.
class VLStatusAlert : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    using QObject::QObject;

    QQuickItem* item() const { return m_item.data(); }
    void setItem(QQuickItem* item);
    QString text() const { return m_text; }
    void setText(const QString& text);

Q_SIGNALS:
    void itemChanged();
    void textChanged();

private:
    void post();

    QPointer<QQuickItem> m_item;
    QString m_text;
    bool m_pending = false;
};

} // namespace vellora
