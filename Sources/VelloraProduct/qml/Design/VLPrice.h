#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// Money amounts and credit counts as text, written the same way everywhere
// and never by the user's language or region: digits grouped in threes with
// ",", "." before the cents.
class VLPrice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `amountCents` is in the currency's minor unit, or in whole units for
    // the currencies without one (JPY, KRW, VND, CLP, ISK, HUF); the code
    // may be in any letter case.
    static QString text(qint64 amountCents, const QString& currency);
    // 1234567 → "1,234,567"; the most negative integer is written in full.
    static QString count(qint64 value);

    Q_INVOKABLE QString priceText(double amountCents, const QString& currency) const {
        return text(qint64(amountCents), currency);
    }
    Q_INVOKABLE QString countText(double value) const { return count(qint64(value)); }
};

} // namespace vellora
