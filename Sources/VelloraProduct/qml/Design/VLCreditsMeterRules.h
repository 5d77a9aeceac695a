#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// What the credits meter shows for a balance against a monthly grant.
struct CreditsMeterState {
    QString available; // "1,500 available"
    QString monthly;   // "of 2,000 monthly", empty without a grant
    bool showsBar = false;
    qint64 barValue = 0;        // the balance clamped to 0…grant
    bool warning = false;       // at or below a tenth of the grant
    QString accessibilityValue; // "1500 of 2000", the balance unclamped
    bool showsNoCredits = false;

    static CreditsMeterState of(qint64 balance, qint64 monthlyGrant);
    bool operator==(const CreditsMeterState&) const = default;
};

// The meter's state for QML.
class VLCreditsMeterRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QVariantMap state(double balance, double monthlyGrant) const;
};

} // namespace vellora
