#include "VelloraProduct/qml/Design/VLPrice.h"

#include <QHash>
#include <QSet>

namespace vellora {

namespace {

const QHash<QString, QString>& currencySymbols() {
    static const QHash<QString, QString> symbols{
        {QStringLiteral("USD"), QStringLiteral("$")},      {QStringLiteral("EUR"), QStringLiteral("\u20AC")},
        {QStringLiteral("GBP"), QStringLiteral("\u00A3")}, {QStringLiteral("JPY"), QStringLiteral("\u00A5")},
        {QStringLiteral("INR"), QStringLiteral("\u20B9")},
    };
    return symbols;
}

const QSet<QString>& wholeUnitCurrencies() {
    static const QSet<QString> codes{QStringLiteral("JPY"), QStringLiteral("KRW"), QStringLiteral("VND"),
                                     QStringLiteral("CLP"), QStringLiteral("ISK"), QStringLiteral("HUF")};
    return codes;
}

// The decimal digits of |value|, without overflow for the most negative one.
QString magnitudeDigits(qint64 value) {
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    return QString::number(magnitude);
}

QString grouped(const QString& digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype remaining = digits.size() - i;
        if (i > 0 && remaining % 3 == 0) out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace

QString VLPrice::count(qint64 value) {
    const QString digits = grouped(magnitudeDigits(value));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString VLPrice::text(qint64 amountCents, const QString& currency) {
    const QString code = currency.toUpper();
    QString number;
    if (wholeUnitCurrencies().contains(code)) {
        number = count(amountCents);
    } else {
        const qint64 whole = amountCents / 100;
        const qint64 cents = amountCents % 100;
        // The sign of -0.05 lives on the cents, not on the whole units.
        const QString units = grouped(magnitudeDigits(whole));
        number = (amountCents < 0 ? QStringLiteral("-") : QString()) + units;
        if (cents != 0) number += QStringLiteral(".%1").arg(qAbs(cents), 2, 10, QLatin1Char('0'));
    }
    if (const auto symbol = currencySymbols().constFind(code); symbol != currencySymbols().constEnd()) {
        QString digits = number;
        digits.remove(QLatin1Char('-'));
        return (amountCents < 0 ? QStringLiteral("-") : QString()) + *symbol + digits;
    }
    return code + QLatin1Char(' ') + number;
}

} // namespace vellora
