#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vellora {

// The display rule of elapsed times: "05:23" reads "5:23"; any other text
// is shown as it is.
class VLTimer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static QString display(const QString& text);
    Q_INVOKABLE QString show(const QString& text) const { return display(text); }
};

} // namespace vellora
