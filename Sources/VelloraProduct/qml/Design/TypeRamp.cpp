/*
 * Keeps the type ramp in one static table, built on first use, looks rows up by exact name and
 * turns a row into a QFont.
 */
#include "VelloraProduct/qml/Design/TypeRamp.h"

#include <QFontDatabase>

namespace vellora::design {

const std::vector<FontToken>& fontTokens() {
    auto t = [](const char* name, double size, int weight, bool tabular = false) {
        return FontToken{QString::fromLatin1(name), size, weight, tabular};
    };
    static const std::vector<FontToken> table = {
        t("meta", 11, 400),      t("callout", 12, 400),   t("sectionHeader", 12, 500), t("body", 13, 400),
        t("rowTitle", 13, 500),  t("headline", 15, 600),  t("sectionTitle", 15, 600),  t("reading", 15, 400),
        t("pageTitle", 20, 600), t("noteTitle", 20, 600), t("display", 32, 300),       t("timer", 56, 200, true),
    };
    return table;
}

// The pointer leads into the static table, so it stays valid until the process ends and the caller
// must not delete it. An unknown name gives null.
const FontToken* fontToken(const QString& name) {
    for (const FontToken& token : fontTokens())
        if (token.name == name) return &token;
    return nullptr;
}

QFont makeFont(const FontToken& token, const QString& family) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!family.isEmpty()) font.setFamily(family);
    // Pixels rather than points, so the font's size does not depend on the screen's DPI.
    font.setPixelSize(qRound(token.size));
    font.setWeight(QFont::Weight(token.weight));
    return font;
}

} // namespace vellora::design
