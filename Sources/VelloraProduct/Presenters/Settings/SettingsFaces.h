#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The cloud library's account pane: the signed-in email, the plan, the
// credits while the billing status is known, the subscription's sentence
// when there is one, and the billing button's label.
struct SettingsAccountFace {
    Q_GADGET
    QML_VALUE_TYPE(settingsAccountFace)
    Q_PROPERTY(bool hasEmail MEMBER hasEmail)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(bool planPro MEMBER planPro)
    Q_PROPERTY(bool billingKnown MEMBER billingKnown)
    Q_PROPERTY(qint64 balance MEMBER balance)
    Q_PROPERTY(qint64 monthlyGrant MEMBER monthlyGrant)
    Q_PROPERTY(bool hasSubscription MEMBER hasSubscription)
    Q_PROPERTY(QString subscription MEMBER subscription)
    Q_PROPERTY(QString billingButton MEMBER billingButton)

public:
    bool hasEmail = false;
    QString email{};
    bool planPro = false;
    bool billingKnown = false;
    qint64 balance = 0;
    qint64 monthlyGrant = 0;
    bool hasSubscription = false;
    QString subscription{};
    QString billingButton{};

    bool operator==(const SettingsAccountFace&) const = default;
};

// The page's notice banner: the notes model's sentence on the pane where it
// was published; an export's success in the success tone, naming the file
// it wrote, with Show in Folder (`showsFolder`).
struct SettingsBannerFace {
    Q_GADGET
    QML_VALUE_TYPE(settingsBannerFace)
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(bool success MEMBER success)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(bool showsFolder MEMBER showsFolder)

public:
    bool visible = false;
    bool success = false;
    QString symbol{};
    QString message{};
    bool showsFolder = false;

    bool operator==(const SettingsBannerFace&) const = default;
};

} // namespace vellora
