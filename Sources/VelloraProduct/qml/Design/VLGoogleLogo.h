#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The four-colour Google mark, drawn to fill the square that fits the frame
// it is given.
class VLGoogleLogo : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit VLGoogleLogo(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

} // namespace vellora
