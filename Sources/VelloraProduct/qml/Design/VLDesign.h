#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The design system's rules for QML: what a control shows for the values it
// is given. The rules themselves are in DesignRules.h.
class VLDesign : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // VLAvatar.initials(_:)
    Q_INVOKABLE QString avatarInitials(const QString& nameOrEmail) const;
    Q_INVOKABLE QString listRowTitle(const QString& title) const;
    // What a row or header draws for a title; accessibility reads the title itself.
    Q_INVOKABLE QString isolatedTitle(const QString& title) const;
    Q_INVOKABLE QString planBadgeText(bool pro) const;
    Q_INVOKABLE QString planBadgeAccessibilityLabel(bool pro) const;
    Q_INVOKABLE QString planBadgeColorToken(bool pro) const;
    // VLLevelMeter's levels, one per bar, and the height and opacity of a bar.
    Q_INVOKABLE QList<double> levelMeterLevels(const QList<double>& levels, int count) const;
    Q_INVOKABLE double levelBarHeight(double level, double meterHeight) const;
    Q_INVOKABLE double levelBarOpacity(double level) const;
    Q_INVOKABLE double levelMeterWidth(int count) const;
    // Every symbol name of the table, for specimen pages.
    Q_INVOKABLE QStringList symbolNames() const;
    // The one rule for hover and pressed colours of every control.
    Q_INVOKABLE QColor interactionColor(const QColor& rest, const QColor& hover, const QColor& pressed, bool hovered,
                                        bool isPressed) const;
    Q_INVOKABLE bool glassDrawsOpaque(bool approximationRequested, bool reduceTransparency, bool blurAvailable) const;
};

} // namespace vellora
