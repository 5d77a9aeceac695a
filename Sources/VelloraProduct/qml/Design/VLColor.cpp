/*
 * Publishes the palette to QML as a property map whose values are resolved for the current
 * appearance. The constructor fills the map, and each appearanceChanged runs refresh(), which
 * resolves every token, tone and glass level again and replaces the values under the same keys, so
 * bindings update. named() bypasses the map and asks the palette directly.
 */
#include "VelloraProduct/qml/Design/VLColor.h"

#include "VelloraProduct/qml/Design/DesignPalette.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QQmlEngine>

namespace vellora {

// Handing `this` to the base builds the map's dynamic meta-object on top of VLColor's own, which
// keeps named() callable from QML.
VLColor::VLColor(VLAppearance* appearance, QObject* parent) : QQmlPropertyMap(this, parent), m_appearance(appearance) {
    if (m_appearance) connect(m_appearance, &VLAppearance::appearanceChanged, this, &VLColor::refresh);
    refresh();
}

VLColor* VLColor::create(QQmlEngine*, QJSEngine*) { return new VLColor(VLAppearance::instance()); }

void VLColor::refresh() {
    const design::Appearance appearance = m_appearance ? m_appearance->appearance() : design::Appearance::Light;
    auto resolve = [appearance](const QString& alias) {
        return QVariant::fromValue(design::colorToken(alias).value_or(design::DesignTokenColor{}).resolve(appearance));
    };
    // One insert of every value: each insert of a new key rebuilds the
    // map's meta-object, which one by one costs a millisecond at launch.
    QVariantHash values;
    for (const design::ColorTokenEntry& entry : design::colorTokens())
        values.insert(entry.alias, QVariant::fromValue(entry.color.resolve(appearance)));

    QVariantList tones;
    // QML indexes the list by enum value, so position and value must agree: Neutral has to be 0
    // and the values must run without gaps up to Recording. The glass levels below rely on the
    // same from Panel to Toast.
    for (int tone = VLTone::Neutral; tone <= VLTone::Recording; ++tone) {
        const design::ToneColors colors = design::toneColors(VLTone::Value(tone));
        tones.append(QVariantMap{{QStringLiteral("foreground"), resolve(colors.foreground)},
                                 {QStringLiteral("fill"), resolve(colors.fill)},
                                 {QStringLiteral("border"), resolve(colors.border)}});
    }
    values.insert(QStringLiteral("tones"), tones);

    QVariantList levels;
    for (int level = VLGlassLevel::Panel; level <= VLGlassLevel::Toast; ++level) {
        const auto value = VLGlassLevel::Value(level);
        levels.append(QVariantMap{{QStringLiteral("translucent"), resolve(design::glassToken(value, false))},
                                  {QStringLiteral("opaque"), resolve(design::glassToken(value, true))}});
    }
    values.insert(QStringLiteral("glassLevels"), levels);
    insert(values);
}

// Called for writes from QML, not for insert() from C++, so refresh() can still change the values.
QVariant VLColor::updateValue(const QString& key, const QVariant&) {
    // Tokens are read-only: a write from QML keeps the token's value.
    return value(key);
}

QColor VLColor::named(const QString& nameOrAlias) const {
    const std::optional<design::DesignTokenColor> token = design::colorToken(nameOrAlias);
    if (!token) {
        qWarning("VLColor: no colour token named %s", qPrintable(nameOrAlias));
        return QColor(0xFF, 0x00, 0xFF);
    }
    return token->resolve(m_appearance ? m_appearance->appearance() : design::Appearance::Light);
}

} // namespace vellora
