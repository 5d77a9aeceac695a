#include "VelloraProduct/qml/Design/VLFont.h"

#include "VelloraProduct/qml/Design/TypeRamp.h"

namespace vellora {

VLFont::VLFont(QObject* parent) : QQmlPropertyMap(this, parent) {
    for (const design::FontToken& token : design::fontTokens()) insert(token.name, QVariant::fromValue(design::makeFont(token)));
    insert(QStringLiteral("readingLineSpacing"), design::readingLineSpacing);
}

QVariant VLFont::updateValue(const QString& key, const QVariant&) { return value(key); }

} // namespace vellora
