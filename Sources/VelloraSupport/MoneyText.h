#pragma once

#include <QHash>
#include <QLatin1Char>
#include <QSet>
#include <QString>
#include <QtGlobal>

// Money amounts and credit counts as text, written the same way everywhere
// and never by the user's language or region: digits grouped in threes with
// ",", "." before the cents. Header-only, so that the design system's price
// element and the models that word an account's usage share it without a
// link between them.
namespace vellora::money {

namespace detail {

inline const QHash<QString, QString>& currencySymbols() {
    static const QHash<QString, QString> symbols{
        {QStringLiteral("USD"), QStringLiteral("$")},      {QStringLiteral("EUR"), QStringLiteral("\u20AC")},
        {QStringLiteral("GBP"), QStringLiteral("\u00A3")}, {QStringLiteral("JPY"), QStringLiteral("\u00A5")},
        {QStringLiteral("INR"), QStringLiteral("\u20B9")},
    };
    return symbols;
}

inline const QSet<QString>& wholeUnitCurrencies() {
    static const QSet<QString> codes{QStringLiteral("JPY"), QStringLiteral("KRW"), QStringLiteral("VND"),
                                     QStringLiteral("CLP"), QStringLiteral("ISK"), QStringLiteral("HUF")};
    return codes;
}

// The decimal digits of |value|, without overflow for the most negative one.
inline QString magnitudeDigits(qint64 value) {
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    return QString::number(magnitude);
}

inline QString grouped(const QString& digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype remaining = digits.size() - i;
        if (i > 0 && remaining % 3 == 0) out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace detail

// 1234567 → "1,234,567"; the most negative integer is written in full.
inline QString count(qint64 value) {
    const QString digits = detail::grouped(detail::magnitudeDigits(value));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// `amountCents` is in the currency's minor unit, or in whole units for the
// currencies without one (JPY, KRW, VND, CLP, ISK, HUF); the code may be in
// any letter case.
inline QString price(qint64 amountCents, const QString& currency) {
    const QString code = currency.toUpper();
    QString number;
    if (detail::wholeUnitCurrencies().contains(code)) {
        number = count(amountCents);
    } else {
        const qint64 whole = amountCents / 100;
        const qint64 cents = amountCents % 100;
        // The sign of -0.05 lives on the cents, not on the whole units.
        const QString units = detail::grouped(detail::magnitudeDigits(whole));
        number = (amountCents < 0 ? QStringLiteral("-") : QString()) + units;
        if (cents != 0) number += QStringLiteral(".%1").arg(qAbs(cents), 2, 10, QLatin1Char('0'));
    }
    const auto& symbols = detail::currencySymbols();
    if (const auto symbol = symbols.constFind(code); symbol != symbols.constEnd()) {
        QString digits = number;
        digits.remove(QLatin1Char('-'));
        return (amountCents < 0 ? QStringLiteral("-") : QString()) + *symbol + digits;
    }
    return code + QLatin1Char(' ') + number;
}

} // namespace vellora::money
