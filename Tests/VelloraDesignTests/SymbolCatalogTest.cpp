/*
 * Checks the symbol catalog from two sides: which names it knows, and what the pictures it renders
 * look like. The name tests compare the catalog with a fixed list of symbols and try names it must
 * refuse. The drawing tests render on a 32-pixel square and read the pixels back, first for the
 * colour of every mapped symbol, then for the outline of a few chosen ones. Those outlines are
 * measured through rows, runs and mirror symmetry instead of being compared with stored images, so
 * small changes in a drawing don't break them.
 */
#include "VelloraProduct/qml/Design/SymbolCatalog.h"

#include "TestCases.h"

#include <QColor>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace vellora::design;

namespace {

// Every platform symbol the views name.
const char* const viewSymbols[] = {"app.dashed",
                                   "arrow.clockwise",
                                   "arrow.down.circle",
                                   "arrow.triangle.2.circlepath",
                                   "arrow.up.left.and.arrow.down.right",
                                   "arrow.up.right",
                                   "arrow.uturn.backward",
                                   "bubble.left.and.bubble.right",
                                   "chart.bar",
                                   "checkmark",
                                   "checkmark.circle",
                                   "checkmark.circle.fill",
                                   "chevron.left",
                                   "chevron.up.chevron.down",
                                   "circle",
                                   "circle.dotted",
                                   "clock",
                                   "clock.arrow.circlepath",
                                   "cloud",
                                   "cpu",
                                   "creditcard",
                                   "doc.questionmark",
                                   "doc.text",
                                   "dot.radiowaves.left.and.right",
                                   "equal.circle",
                                   "exclamationmark",
                                   "exclamationmark.circle",
                                   "exclamationmark.triangle",
                                   "exclamationmark.triangle.fill",
                                   "gauge.with.dots.needle.33percent",
                                   "gearshape",
                                   "info.circle",
                                   "internaldrive",
                                   "laptopcomputer",
                                   "largecircle.fill.circle",
                                   "line.3.horizontal.decrease.circle",
                                   "line.3.horizontal.decrease.circle.fill",
                                   "list.bullet.rectangle",
                                   "lock.shield",
                                   "magnifyingglass",
                                   "mic",
                                   "mic.slash",
                                   "mic.slash.fill",
                                   "number",
                                   "person.crop.circle",
                                   "pin",
                                   "pin.slash",
                                   "plus",
                                   "record.circle",
                                   "rectangle.portrait.and.arrow.right",
                                   "sidebar.right",
                                   "slider.horizontal.3",
                                   "sparkle",
                                   "speaker.wave.2",
                                   "square.and.pencil",
                                   "stop.fill",
                                   "trash",
                                   "waveform",
                                   "wifi.exclamationmark",
                                   "xmark.octagon.fill"};

// The check runs one way only: the catalog may hold more names than the list, but a listed name it
// lacks fails with that name in the message.
TEST(SymbolCatalog, EveryViewSymbolIsMapped) {
    const QStringList names = symbolNames();
    for (const char* symbol : viewSymbols) EXPECT_TRUE(names.contains(QString::fromLatin1(symbol))) << symbol;
}

TEST(SymbolCatalog, EveryMappedSymbolDrawsInTheGivenColour) {
    // The three channels differ widely (77, 124, 15), so a picture with swapped channels or plain
    // grey ink would not pass for the tint.
    const QColor tint(0x4D, 0x7C, 0x0F);
    const QStringList names = symbolNames();
    // An empty catalog would skip the loop below and pass without testing anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const QImage image = renderSymbol(name, QSize(32, 32), tint);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        int inked = 0;
        bool foreign = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                // Only fully opaque pixels are judged. Softened edges have partial alpha, where
                // the stored colour is less exact; the tolerance of one step per channel below
                // absorbs what rounding is left.
                if (pixel.alpha() < 255) continue;
                ++inked;
                if (std::abs(pixel.red() - tint.red()) > 1 || std::abs(pixel.green() - tint.green()) > 1
                    || std::abs(pixel.blue() - tint.blue()) > 1)
                    foreign = true;
            }
        // Needed beside the colour check: a blank picture has no opaque pixel to compare, so
        // `foreign` would stay false for it.
        EXPECT_GT(inked, 10) << name.toStdString() << " drew nothing";
        EXPECT_FALSE(foreign) << name.toStdString() << " kept a colour of its own";
    }
}

// A null name and a name shaped like a relative path are refused in the same way as an unknown
// one, and rendering an unknown name gives a null image instead of a placeholder.
TEST(SymbolCatalog, UnknownNamesAreRefused) {
    EXPECT_FALSE(hasSymbol(QStringLiteral("no.such.symbol")));
    EXPECT_FALSE(hasSymbol(QString()));
    EXPECT_FALSE(hasSymbol(QStringLiteral("../Design/qmldir")));
    EXPECT_TRUE(renderSymbol(QStringLiteral("no.such.symbol"), QSize(16, 16), Qt::black).isNull());
}

} // namespace

namespace {

// The symbol's ink (alpha ≥ half) on a 32-pixel square.
struct Ink {
    QImage image;
    // Looks at alpha alone, so the colour drawn doesn't matter. The coordinates must lie inside
    // the image; the loops below keep to that.
    bool at(int x, int y) const { return qAlpha(image.pixel(x, y)) >= 128; }
    // Inked runs along row `y`, and the width from the first to the last ink.
    int runsOnRow(int y) const {
        // A run starts at an inked pixel whose left neighbour is not inked. With ink at 2, 3 and 7
        // the row has two runs, starting at 2 and 7. The test for x == 0 comes first so that
        // column -1 is never read.
        int runs = 0;
        for (int x = 0; x < image.width(); ++x)
            if (at(x, y) && (x == 0 || !at(x - 1, y))) ++runs;
        return runs;
    }
    int spanOfRow(int y) const {
        // Gaps between the ends count as width: ink at 4 and 20 alone gives 20 - 4 + 1 = 17. An
        // outline therefore measures as wide as a filled shape. `first` stays -1 on a row without
        // ink, which gives 0.
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (at(x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    }
    // The share of inked pixels whose mirror image across the vertical axis
    // is not inked.
    double asymmetry() const {
        // Column x is paired with width - 1 - x, so on 32 pixels 0 goes with 31 and 15 with 16.
        // With 200 inked pixels of which 10 lack a partner the result is 0.05. A blank image gives
        // 1.0, the worst value, so it cannot pass as symmetric.
        int inked = 0, unmatched = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (at(x, y)) {
                    ++inked;
                    if (!at(image.width() - 1 - x, y)) ++unmatched;
                }
        return inked == 0 ? 1.0 : double(unmatched) / inked;
    }
};

// One symbol and the measurements its drawing must meet; `check` reports through the test macros
// instead of returning a result.
struct ShapeCase {
    const char* name;
    const char* symbol;
    std::function<void(const Ink&)> check;
};

class SymbolShape : public testing::TestWithParam<ShapeCase> {};

// The shapes a person reads these symbols by, where the icon theme's nearest
// icon showed something else (a sort arrow, a loudspeaker).
TEST_P(SymbolShape, DrawsTheShapeItsNameSays) {
    const Ink ink{renderSymbol(QString::fromLatin1(GetParam().symbol), QSize(32, 32), Qt::black)};
    // Stops here on a null image, which has no pixels for the measurements to read.
    ASSERT_FALSE(ink.image.isNull());
    GetParam().check(ink);
}

// Shared by the outlined and the filled filter symbol, so it may only measure what holds for both:
// symmetry and the width of rows, not the number of runs.
void isFunnel(const Ink& ink) {
    EXPECT_LT(ink.asymmetry(), 0.1) << "a funnel is symmetric";
    // Compares a row a quarter of the way down with one three quarters down. Widths of 20 and 6
    // pass, since 20 > 12; widths of 20 and 10 don't.
    EXPECT_GT(ink.spanOfRow(8), 2 * ink.spanOfRow(24)) << "wide at the top, a narrow stem below";
    // Without this a drawing that ends above row 24 would pass the comparison before it, because
    // its width there is 0.
    EXPECT_GT(ink.spanOfRow(24), 0) << "the stem reaches down";
}

INSTANTIATE_TEST_SUITE_P(OwnDrawings, SymbolShape,
                         testing::Values(ShapeCase{"waveformIsVerticalBars", "waveform",
                                                   [](const Ink& ink) {
                                                       EXPECT_LT(ink.asymmetry(), 0.1);
                                                       // Row 16 lies at mid-height, where even the short
                                                       // bars are crossed; row 6 is reached by the tall
                                                       // ones alone, hence the lower count there.
                                                       EXPECT_GE(ink.runsOnRow(16), 5) << "five bars cross the middle";
                                                       EXPECT_GE(ink.runsOnRow(6), 2) << "the tall bars reach up";
                                                       // The top margin stays free of ink, so bars that run
                                                       // up to the edge of the square fail.
                                                       EXPECT_EQ(ink.runsOnRow(1), 0);
                                                   }},
                                         ShapeCase{"filterIsAFunnel", "line.3.horizontal.decrease.circle", isFunnel},
                                         ShapeCase{"activeFilterIsAFilledFunnel", "line.3.horizontal.decrease.circle.fill",
                                                   [](const Ink& ink) {
                                                       isFunnel(ink);
                                                       // An outline would cross this row twice, once on
                                                       // each side, and give two runs; a filled body gives
                                                       // one.
                                                       EXPECT_EQ(ink.runsOnRow(10), 1) << "filled, not an outline";
                                                   }}),
                         vellora::test::caseName);

} // namespace
