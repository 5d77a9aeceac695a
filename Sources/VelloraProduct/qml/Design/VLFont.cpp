/*
 * Fills the map once with a font for each token of the type ramp, then keeps it fixed.
 */
#include "VelloraProduct/qml/Design/VLFont.h"

#include "VelloraProduct/qml/Design/TypeRamp.h"

namespace vellora {

VLFont::VLFont(QObject* parent) : QQmlPropertyMap(this, parent) {
    // One insert of every value, as VLColor does.
    QVariantHash values;
    for (const design::FontToken& token : design::fontTokens())
        values.insert(token.name, QVariant::fromValue(design::makeFont(token)));
    values.insert(QStringLiteral("readingLineSpacing"), design::readingLineSpacing);
    insert(values);
}

// The map stores what this returns for a write from QML, so returning the current value discards
// the input.
QVariant VLFont::updateValue(const QString& key, const QVariant&) { return value(key); }

} // namespace vellora
