#include "VelloraProduct/qml/Design/SymbolCatalog.h"

#include <QColor>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vellora::design;

namespace {

// Every platform symbol the views name.
const char* const viewSymbols[] = {
    "app.dashed", "arrow.clockwise", "arrow.down.circle", "arrow.triangle.2.circlepath",
    "arrow.up.left.and.arrow.down.right", "arrow.up.right", "arrow.uturn.backward", "bubble.left.and.bubble.right",
    "chart.bar", "checkmark", "checkmark.circle", "checkmark.circle.fill", "chevron.left", "chevron.up.chevron.down",
    "circle", "circle.dotted", "clock", "clock.arrow.circlepath", "cloud", "cpu", "creditcard", "doc.questionmark",
    "doc.text", "dot.radiowaves.left.and.right", "equal.circle", "exclamationmark", "exclamationmark.circle",
    "exclamationmark.triangle", "exclamationmark.triangle.fill", "gauge.with.dots.needle.33percent", "gearshape",
    "info.circle", "internaldrive", "laptopcomputer", "largecircle.fill.circle", "line.3.horizontal.decrease.circle",
    "line.3.horizontal.decrease.circle.fill", "list.bullet.rectangle", "lock.shield", "magnifyingglass", "mic",
    "mic.slash", "mic.slash.fill", "number", "person.crop.circle", "pin", "pin.slash", "plus", "record.circle",
    "rectangle.portrait.and.arrow.right", "sidebar.right", "slider.horizontal.3", "sparkle", "speaker.wave.2",
    "square.and.pencil", "stop.fill", "trash", "waveform", "wifi.exclamationmark", "xmark.octagon.fill"};

TEST(SymbolCatalog, EveryViewSymbolIsMapped) {
    const QStringList names = symbolNames();
    for (const char* symbol : viewSymbols) EXPECT_TRUE(names.contains(QString::fromLatin1(symbol))) << symbol;
}

TEST(SymbolCatalog, EveryMappedSymbolDrawsInTheGivenColour) {
    const QColor tint(0x4D, 0x7C, 0x0F);
    const QStringList names = symbolNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const QImage image = renderSymbol(name, QSize(32, 32), tint);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        int inked = 0;
        bool foreign = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                if (pixel.alpha() < 255) continue;
                ++inked;
                if (std::abs(pixel.red() - tint.red()) > 1 || std::abs(pixel.green() - tint.green()) > 1
                    || std::abs(pixel.blue() - tint.blue()) > 1)
                    foreign = true;
            }
        EXPECT_GT(inked, 10) << name.toStdString() << " drew nothing";
        EXPECT_FALSE(foreign) << name.toStdString() << " kept a colour of its own";
    }
}

TEST(SymbolCatalog, UnknownNamesAreRefused) {
    EXPECT_FALSE(hasSymbol(QStringLiteral("no.such.symbol")));
    EXPECT_FALSE(hasSymbol(QString()));
    EXPECT_FALSE(hasSymbol(QStringLiteral("../Design/qmldir")));
    EXPECT_TRUE(renderSymbol(QStringLiteral("no.such.symbol"), QSize(16, 16), Qt::black).isNull());
}

} // namespace
