#include "VelloraProduct/qml/Design/VLDesign.h"

#include "VelloraProduct/qml/Design/DesignRules.h"
#include "VelloraProduct/qml/Design/SymbolCatalog.h"

#include <cmath>
#include <limits>

namespace vellora {

QString VLDesign::avatarInitials(const QString& nameOrEmail) const { return design::avatarInitials(nameOrEmail); }
QString VLDesign::listRowTitle(const QString& title) const { return design::listRowTitle(title); }
QString VLDesign::isolatedTitle(const QString& title) const { return design::isolatedTitle(title); }
QString VLDesign::planBadgeText(bool pro) const { return design::planBadge(pro).text; }
QString VLDesign::planBadgeAccessibilityLabel(bool pro) const { return design::planBadge(pro).accessibilityLabel; }
QString VLDesign::planBadgeColorToken(bool pro) const { return design::planBadge(pro).colorToken; }

QVariantList VLDesign::levelMeterBars(const QVariantList& levels, int count, double height) const {
    std::vector<double> values;
    values.reserve(std::size_t(levels.size()));
    for (const QVariant& level : levels) {
        bool ok = false;
        const double value = level.toDouble(&ok);
        values.push_back(ok ? value : std::numeric_limits<double>::quiet_NaN());
    }
    QVariantList bars;
    for (const design::LevelBar& bar : design::levelMeterBars(values, count, height))
        bars.append(QVariantMap{{QStringLiteral("height"), bar.height}, {QStringLiteral("opacity"), bar.opacity}});
    return bars;
}

double VLDesign::levelMeterWidth(int count) const { return design::levelMeterWidth(count); }

QStringList VLDesign::symbolNames() const { return design::symbolNames(); }

QColor VLDesign::interactionColor(const QColor& rest, const QColor& hover, const QColor& pressed, bool hovered,
                                  bool isPressed) const {
    return design::interactionColor(rest, hover, pressed, hovered, isPressed);
}

bool VLDesign::glassDrawsOpaque(bool approximationRequested, bool reduceTransparency, bool blurAvailable) const {
    return design::glassDrawsOpaque(approximationRequested, reduceTransparency, blurAvailable);
}

} // namespace vellora
