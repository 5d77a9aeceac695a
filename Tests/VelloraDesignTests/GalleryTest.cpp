/*
 * Loads the gallery window once per appearance and checks that controls and colour tokens carry
 * the values the C++ rules and palette give. The shared VLAppearance is set first, then the QML is
 * loaded, the tokens and some shown texts are compared, and finally the window is shown and saved
 * as a picture. Engine warnings are collected from before the load until the window is exposed,
 * and one is enough to fail the test.
 */
#include "QmlTestSupport.h"
#include "TestSupport.h"

#include "VelloraProduct/qml/Design/DesignPalette.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"
#include "VelloraProduct/qml/Design/VLColor.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <ostream>

using namespace vellora;
using namespace vellora::test;

namespace {

// The scheme and contrast are inputs, and the last field is the appearance the two must combine
// to.
struct GalleryCase : vellora::test::NamedCase {
    VLColorScheme::Value scheme;
    VLPreference::Value contrast;
    design::Appearance expected;
};

class Gallery : public ::testing::TestWithParam<GalleryCase> {};

// A missing object records a failure and reads as an empty string, so the remaining texts are
// still checked.
QString text(QObject* root, const char* objectName) {
    QObject* object = findByName(root, QString::fromLatin1(objectName));
    EXPECT_NE(object, nullptr) << objectName;
    return object ? object->property("text").toString() : QString();
}

// Loads every control in one appearance, checks what the controls were
// given and how the tokens resolved, and saves the window for a person to
// look at (build folder, Tests/VelloraDesignTests/gallery-<appearance>.png).
TEST_P(Gallery, ShowsEveryControl) {
    const GalleryCase& c = GetParam();
    QmlLoader loader;
    VLAppearance* appearance = VLAppearance::instance();
    ASSERT_NE(appearance, nullptr);
    // The instance is shared and keeps its settings after a test, so each case sets both values
    // rather than relying on defaults.
    appearance->setColorScheme(c.scheme);
    appearance->setContrast(c.contrast);
    // Stops before the colours are compared, since a wrong appearance would make every one of them
    // fail.
    ASSERT_EQ(appearance->appearance(), c.expected);

    QStringList warnings;
    // Connected before the load, because binding errors raised during creation would otherwise be
    // missed.
    QObject::connect(&loader.engine(), &QQmlEngine::warnings, [&warnings](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors) warnings.append(error.toString());
    });
    auto* window = qobject_cast<QQuickWindow*>(
        loader.createFromUrl(QUrl::fromLocalFile(sourcePath(QStringLiteral("Tests/VelloraDesignTests/Gallery.qml")))));
    ASSERT_NE(window, nullptr);

    // The QML tokens are the palette's values for this appearance.
    auto* colors = loader.engine().singletonInstance<VLColor*>(qmlTypeId("Vellora.Design", 1, 0, "VLColor"));
    ASSERT_NE(colors, nullptr);
    // Walks the whole palette, so a token added in C++ but not reachable from QML under its alias
    // fails here.
    for (const design::ColorTokenEntry& entry : design::colorTokens())
        EXPECT_EQ(colors->value(entry.alias).value<QColor>(), entry.color.resolve(c.expected)) << entry.alias.toStdString();
    QObject* canvas = findByName(window, QStringLiteral("galleryCanvas"));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->property("color").value<QColor>(), design::colorToken(QStringLiteral("canvas"))->resolve(c.expected));

    EXPECT_EQ(text(window, "proBadge"), QStringLiteral("PRO"));
    EXPECT_EQ(text(window, "freeBadge"), QStringLiteral("FREE"));
    EXPECT_EQ(findByName(window, QStringLiteral("untitledRow"))->property("shownTitle").toString(), QStringLiteral("Untitled"));
    EXPECT_EQ(text(window, "avatarName"), QStringLiteral("AL"));
    EXPECT_EQ(text(window, "avatarEmail"), QStringLiteral("J"));
    EXPECT_EQ(window->property("invalidSymbols").toStringList(), QStringList());
    // Guards the check above: an empty list of invalid symbols means little if hardly any symbols
    // were looked at.
    EXPECT_GT(window->property("symbolCount").toInt(), 50);

    window->show();
    // The window has to be exposed before it can be relied on to have content to save.
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    // Checked only now, so that warnings raised while the window is first shown count too.
    EXPECT_EQ(warnings, QStringList()) << "the controls bind without errors";
    const QString folder = binaryPath(QStringLiteral("Tests/VelloraDesignTests"));
    QDir().mkpath(folder);
    // The case name becomes part of the file name, so names must be unique or one picture replaces
    // another.
    const QString png = folder + QStringLiteral("/gallery-") + QString::fromLatin1(c.name) + QStringLiteral(".png");
    EXPECT_TRUE(saveWindow(window, png)) << png.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Appearances, Gallery,
    ::testing::Values(GalleryCase{"light", VLColorScheme::Light, VLPreference::Off, design::Appearance::Light},
                      GalleryCase{"dark", VLColorScheme::Dark, VLPreference::Off, design::Appearance::Dark},
                      GalleryCase{"lightContrast", VLColorScheme::Light, VLPreference::On, design::Appearance::LightContrast},
                      GalleryCase{"darkContrast", VLColorScheme::Dark, VLPreference::On, design::Appearance::DarkContrast}),
    vellora::test::caseName);

} // namespace
