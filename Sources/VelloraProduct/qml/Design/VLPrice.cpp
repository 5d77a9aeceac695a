/*
 * Passes counts and prices to the money functions, which make the text.
 */
#include "VelloraProduct/qml/Design/VLPrice.h"

#include "VelloraSupport/MoneyText.h"

namespace vellora {

QString VLPrice::count(qint64 value) { return money::count(value); }

QString VLPrice::text(qint64 amountCents, const QString& currency) { return money::price(amountCents, currency); }

} // namespace vellora
