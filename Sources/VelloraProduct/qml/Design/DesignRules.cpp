/*
 * Turns plain inputs into what a control shows: texts, level bars and colour choices. The
 * functions keep no state and call no appearance code, so the same input gives the same result.
 */
#include "VelloraProduct/qml/Design/DesignRules.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace vellora::design {

// Cuts at a grapheme boundary, so a letter with a combining accent or an emoji of several code
// units stays whole. Without a boundary the whole word is returned.
static QString firstGrapheme(const QString& word) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return word.left(end > 0 ? end : word.size());
}

QString avatarInitials(const QString& nameOrEmail) {
    QString text = nameOrEmail;
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    // A local part such as "first.last" has no space and counts as one word, giving "F".
    if (at >= 0) text = text.left(at);
    QString initials;
    int taken = 0;
    qsizetype i = 0;
    while (i < text.size() && taken < 2) {
        while (i < text.size() && text.at(i).isSpace()) ++i;
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace()) ++end;
        // Trailing spaces end in an empty word, which must not count.
        if (end > i) {
            initials += firstGrapheme(text.mid(i, end - i)).toUpper();
            ++taken;
        }
        i = end;
    }
    return initials;
}

QString listRowTitle(const QString& title) { return title.isEmpty() ? QStringLiteral("Untitled") : title; }

QString isolatedTitle(const QString& title) {
    constexpr char16_t firstStrongIsolate = 0x2068;
    constexpr char16_t popDirectionalIsolate = 0x2069;
    QString shown;
    shown.reserve(title.size() + 2);
    shown += QChar(firstStrongIsolate);
    qsizetype open = 0;
    for (const QChar c : title) {
        switch (c.direction()) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++open;
            break;
        case QChar::DirPDI:
            // This continues the for loop, dropping the character; kept, it would close the outer
            // isolate early.
            if (open == 0) continue;
            --open;
            break;
        default:
            break;
        }
        shown += c;
    }
    // One for the outer isolate plus one per isolate left open: a single unclosed one gives two.
    shown += QString(open + 1, QChar(popDirectionalIsolate));
    return shown;
}

PlanBadgeText planBadge(bool pro) {
    if (pro) return {QStringLiteral("PRO"), QStringLiteral("Pro"), QStringLiteral("accentText")};
    return {QStringLiteral("FREE"), QStringLiteral("Free plan"), QStringLiteral("textSecondary")};
}

std::vector<double> levelMeterLevels(const std::vector<double>& levels, int count) {
    // Checked before the cast, which would turn -1 into a huge size.
    if (count <= 0) return {};
    const std::size_t wanted = std::size_t(count);
    std::vector<double> shown(wanted, 0.0);
    const std::size_t taken = std::min(wanted, levels.size());
    // Right-aligned: {0.1, 0.2} with count 3 gives {0, 0.1, 0.2}.
    std::copy(levels.end() - std::ptrdiff_t(taken), levels.end(), shown.end() - std::ptrdiff_t(taken));
    return shown;
}

LevelBar levelBar(double level, double height) {
    // NaN would pass through the min and max below.
    if (std::isnan(level)) level = 0;
    // At height 20, level 0.5 gives 10, 0.1 gives the minimum 3, and 1.7 gives 20.
    const double barHeight = std::max(std::min(level, 1.0) * height, levelBarMinimumHeight);
    const double opacity = level < levelBarQuietBelow ? levelBarQuietOpacity : 1.0;
    return {barHeight, opacity};
}

double levelMeterWidth(int count) {
    if (count <= 0) return 0;
    // Gaps lie between bars: 5 bars take 15 + 12 = 27.
    return count * levelBarWidth + (count - 1) * levelBarSpacing;
}

bool glassDrawsOpaque(bool approximationRequested, bool reduceTransparency, bool blurAvailable) {
    return approximationRequested || reduceTransparency || !blurAvailable;
}

QColor interactionColor(const QColor& rest, const QColor& hover, const QColor& pressed, bool hovered, bool isPressed) {
    // Pressed wins, since a pressed part is usually hovered too.
    if (isPressed) return pressed;
    return hovered ? hover : rest;
}

} // namespace vellora::design
