#pragma once

#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The type ramp by name (`VLFont.body`, `VLFont.timer`) in the desktop's
// general font, and `VLFont.readingLineSpacing`. Read-only from QML.
class VLFont : public QQmlPropertyMap {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit VLFont(QObject* parent = nullptr);

protected:
    QVariant updateValue(const QString& key, const QVariant& input) override;
};

} // namespace vellora
