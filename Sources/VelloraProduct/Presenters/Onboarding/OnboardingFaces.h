#pragma once

#include "VelloraProduct/Presenters/Onboarding/OnboardingRules.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// A value of the finish page's summary under its title; `kind` is
// "finished", "info", "attention" or "working".
struct OnboardingSummaryRow {
    Q_GADGET
    QML_VALUE_TYPE(onboardingSummaryRow)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString title{};
    QString kind{};
    QString text{};

    bool operator==(const OnboardingSummaryRow&) const = default;
};

// The speech model card of the guide's models page.
struct OnboardingCardFace {
    Q_GADGET
    QML_VALUE_TYPE(onboardingCardFace)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(vellora::OnboardingButton control MEMBER control)
    Q_PROPERTY(QList<vellora::RequirementRow> rows MEMBER rows)
    Q_PROPERTY(bool downloading MEMBER downloading)
    Q_PROPERTY(double progressValue MEMBER progressValue)
    Q_PROPERTY(QString progressText MEMBER progressText)

public:
    QString title{};
    QString size{};
    OnboardingButton control{};
    QList<RequirementRow> rows{};
    bool downloading = false;
    double progressValue = 0;
    QString progressText{};

    bool operator==(const OnboardingCardFace&) const = default;
};

} // namespace vellora
