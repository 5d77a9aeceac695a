#pragma once

#include <QFont>
#include <QString>
#include <vector>

namespace vellora::design {

// The type ramp: every font is the desktop's general font at a size in
// points (one point is one device-independent pixel of the layout) and a
// weight.
struct FontToken {
    QString name; // the VLFont property: "body", "callout", …
    double size = 13;
    int weight = 400; // CSS-style weight, 100 to 900
    // Qt 6.4 has no OpenType feature switches: the desktop sans faces draw
    // tabular figures by default, which the timer relies on.
    bool tabularDigits = false;
};

const std::vector<FontToken>& fontTokens();
const FontToken* fontToken(const QString& name);

// The extra line spacing that goes with the reading font.
constexpr double readingLineSpacing = 5.25;

// The font for `token` in `family` (the desktop's general font when empty).
QFont makeFont(const FontToken& token, const QString& family = {});

} // namespace vellora::design
