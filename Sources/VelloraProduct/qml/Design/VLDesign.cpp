/*
 * Hands each QML call to a function of the design namespace, so the object keeps no state and C++
 * code can use the same rules without it. Where a rule returns a whole badge or bar, the methods
 * here call it again for each value and pick one field from the result.
 */
#include "VelloraProduct/qml/Design/VLDesign.h"

#include "VelloraProduct/qml/Design/DesignRules.h"
#include "VelloraProduct/qml/Design/SymbolCatalog.h"

namespace vellora {

QString VLDesign::avatarInitials(const QString& nameOrEmail) const { return design::avatarInitials(nameOrEmail); }
QString VLDesign::listRowTitle(const QString& title) const { return design::listRowTitle(title); }
QString VLDesign::isolatedTitle(const QString& title) const { return design::isolatedTitle(title); }
QString VLDesign::planBadgeText(bool pro) const { return design::planBadge(pro).text; }
QString VLDesign::planBadgeAccessibilityLabel(bool pro) const { return design::planBadge(pro).accessibilityLabel; }
QString VLDesign::planBadgeColorToken(bool pro) const { return design::planBadge(pro).colorToken; }

QList<double> VLDesign::levelMeterLevels(const QList<double>& levels, int count) const {
    // The rule returns a std::vector and QML is given a QList, so the levels are copied on the way
    // in and again on the way out.
    const std::vector<double> shown = design::levelMeterLevels({levels.begin(), levels.end()}, count);
    return {shown.begin(), shown.end()};
}

double VLDesign::levelBarHeight(double level, double meterHeight) const { return design::levelBar(level, meterHeight).height; }

// Only the opacity is read here, so 0 is passed as the meter height; this holds as long as the
// rule's opacity does not depend on the height.
double VLDesign::levelBarOpacity(double level) const { return design::levelBar(level, 0).opacity; }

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
