#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vellora {

class VLAppearance;

// A token group: readable from QML, written only by the design system.
class DesignTokenGroup : public QQmlPropertyMap {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit DesignTokenGroup(QObject* parent = nullptr) : QQmlPropertyMap(this, parent) {}

protected:
    QVariant updateValue(const QString& key, const QVariant&) override { return value(key); }
};

// The token groups under their design names: `DesignTokens.Shadow.md`
// ({key: {color, radius, y}, ambient: {…}}), `DesignTokens.Palette.scrim` and
// `DesignTokens.Primitive.lime500`. Colours follow the appearance.
class DesignTokens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(DesignTokenGroup* Shadow READ shadow CONSTANT)
    Q_PROPERTY(DesignTokenGroup* Palette READ palette CONSTANT)
    Q_PROPERTY(DesignTokenGroup* Primitive READ primitive CONSTANT)

public:
    explicit DesignTokens(VLAppearance* appearance, QObject* parent = nullptr);
    static DesignTokens* create(QQmlEngine*, QJSEngine*);

    DesignTokenGroup* shadow() const { return m_shadow; }
    DesignTokenGroup* palette() const { return m_palette; }
    DesignTokenGroup* primitive() const { return m_primitive; }

private:
    void refresh();

    QPointer<VLAppearance> m_appearance;
    DesignTokenGroup* m_shadow;
    DesignTokenGroup* m_palette;
    DesignTokenGroup* m_primitive;
};

} // namespace vellora
