#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vellora {

class VLAppearance;

// The token groups under their design names: `DesignTokens.Shadow.md`
// ({key: {color, radius, y}, ambient: {…}}), `DesignTokens.Palette.scrim` and
// `DesignTokens.Primitive.lime500`. Colours follow the appearance.
class DesignTokens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQmlPropertyMap* Shadow READ shadow CONSTANT)
    Q_PROPERTY(QQmlPropertyMap* Palette READ palette CONSTANT)
    Q_PROPERTY(QQmlPropertyMap* Primitive READ primitive CONSTANT)

public:
    explicit DesignTokens(VLAppearance* appearance, QObject* parent = nullptr);
    static DesignTokens* create(QQmlEngine*, QJSEngine*);

    QQmlPropertyMap* shadow() const { return m_shadow; }
    QQmlPropertyMap* palette() const { return m_palette; }
    QQmlPropertyMap* primitive() const { return m_primitive; }

private:
    void refresh();

    QPointer<VLAppearance> m_appearance;
    QQmlPropertyMap* m_shadow;
    QQmlPropertyMap* m_palette;
    QQmlPropertyMap* m_primitive;
};

} // namespace vellora
