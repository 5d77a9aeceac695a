#pragma once

#include <QColor>
#include <QString>
#include <vector>

// The few decisions the design system's controls make from their inputs,
// kept here so that they are tested as tables; the QML only draws them.
namespace vellora::design {

// Up to two upper-case initials: the first character (grapheme) of each of
// the first two words. Of an e-mail address only the part before the at
// sign counts. An empty or blank text gives an empty text.
QString avatarInitials(const QString& nameOrEmail);

// The title a list row shows: "Untitled" for an empty title.
QString listRowTitle(const QString& title);

// A title as drawn beside other text (rows, the sidebar, the page title):
// between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, so that its own
// direction and any direction controls in it end where it ends and cannot
// reverse what follows. Its isolates left open are closed, and a closing
// isolate of its own that matches nothing is left out, so that the outer
// pair holds. For display only: the stored title is never changed.
QString isolatedTitle(const QString& title);

// What the plan badge reads, says to accessibility, and its text colour.
struct PlanBadgeText {
    QString text;
    QString accessibilityLabel;
    QString colorToken; // a VLColor alias
    bool operator==(const PlanBadgeText&) const = default;
};
PlanBadgeText planBadge(bool pro);

// One bar of the level meter.
struct LevelBar {
    double height = 0;
    double opacity = 1;
    bool operator==(const LevelBar&) const = default;
};
constexpr double levelBarWidth = 3;
constexpr double levelBarSpacing = 3;
constexpr double levelBarMinimumHeight = 3;
constexpr double levelBarQuietBelow = 0.04;
constexpr double levelBarQuietOpacity = 0.45;

// The newest `count` levels (oldest first), padded with silence on the left;
// a negative count shows nothing.
std::vector<double> levelMeterLevels(const std::vector<double>& levels, int count);
// The bar of one level (not a number is silence) in a meter of `height`,
// which a full-scale level reaches.
LevelBar levelBar(double level, double height);
// The width of a meter of `count` bars.
double levelMeterWidth(int count);

// Glass draws its opaque approximation when the surroundings ask for it,
// when the user reduces transparency, or when nothing can blur behind it.
bool glassDrawsOpaque(bool approximationRequested, bool reduceTransparency, bool blurAvailable);

// The colour of a control part in its pointer state: the pressed colour while
// pressed (or, for a row, selected), else the hover colour while hovered,
// else the resting colour.
QColor interactionColor(const QColor& rest, const QColor& hover, const QColor& pressed, bool hovered, bool isPressed);

} // namespace vellora::design
