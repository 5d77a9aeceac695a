/*
 * Publishes the palette to QML as property maps. The constructor fills the primitives once, then
 * refresh() resolves shadows and scrim, again at each appearanceChanged. Inserting under the same
 * key replaces the value, so QML bindings follow.
 */
#include "VelloraProduct/qml/Design/DesignTokens.h"

#include "VelloraProduct/qml/Design/DesignPalette.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QColor>

namespace vellora {

DesignTokens::DesignTokens(VLAppearance* appearance, QObject* parent)
    : QObject(parent), m_appearance(appearance), m_shadow(new DesignTokenGroup(this)), m_palette(new DesignTokenGroup(this)),
      m_primitive(new DesignTokenGroup(this)) {
    for (const design::PrimitiveColor& color : design::primitiveColors())
        m_primitive->insert(color.name, QVariant::fromValue(design::colorFromRgba(color.rgba)));
    // Without an appearance object nothing is connected and refresh() settles on Light.
    if (m_appearance) connect(m_appearance, &VLAppearance::appearanceChanged, this, &DesignTokens::refresh);
    refresh();
}

// No parent is set: the QML engine owns the singleton it gets from here.
DesignTokens* DesignTokens::create(QQmlEngine*, QJSEngine*) { return new DesignTokens(VLAppearance::instance()); }

void DesignTokens::refresh() {
    const design::Appearance appearance = m_appearance ? m_appearance->appearance() : design::Appearance::Light;
    auto layer = [appearance](const design::ShadowLayer& l) {
        return QVariantMap{{QStringLiteral("color"), QVariant::fromValue(l.color.resolve(appearance))},
                           {QStringLiteral("radius"), l.radius},
                           {QStringLiteral("y"), l.y}};
    };
    // Replaces the whole map per shadow, so both layers change together.
    for (const design::ShadowToken& token : design::shadowTokens())
        m_shadow->insert(token.name, QVariantMap{{QStringLiteral("key"), layer(token.key)},
                                                 {QStringLiteral("ambient"), layer(token.ambient)}});
    // Dereferenced directly, so "vl.scrim" must remain in colorTokens().
    m_palette->insert(QStringLiteral("scrim"),
                      QVariant::fromValue(design::colorToken(QStringLiteral("vl.scrim"))->resolve(appearance)));
}

} // namespace vellora
