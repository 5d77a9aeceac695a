/*
 * Renders a window in up to four appearances and writes each picture as a PNG below the build
 * folder. The window form of saveArtefact waits for stillness, grabs once, runs the text and
 * accessibility checks on that grab, then hands it to the image form to write. The appearance is
 * process-wide state, so the loops apply it before each grab and put the first one back at the
 * end.
 */
#include "Artefacts.h"

#include "AccessibilityWalk.h"
#include "DrawnPixels.h"
#include "QmlTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vellora::test {

void ArtefactAppearance::apply() const {
    VLAppearance* appearance = VLAppearance::instance();
    if (!appearance) {
        ADD_FAILURE() << "no appearance (is there an application object?)";
        return;
    }
    appearance->setColorScheme(scheme);
    appearance->setContrast(contrast);
}

// The order matters: saveArtefactsLightAndDark takes the first two entries, and the first is the
// one restored after a run.
const std::array<ArtefactAppearance, 4>& artefactAppearances() {
    static const std::array<ArtefactAppearance, 4> all{{
        {"light", VLColorScheme::Light, VLPreference::Off},
        {"dark", VLColorScheme::Dark, VLPreference::Off},
        {"light-high-contrast", VLColorScheme::Light, VLPreference::On},
        {"dark-high-contrast", VLColorScheme::Dark, VLPreference::On},
    }};
    return all;
}

// Area "chat" and view "list" in dark give artefacts/chat/list-dark.png.
QString artefactPath(const QString& area, const QString& view, const ArtefactAppearance& appearance) {
    const QString folder = binaryPath(QStringLiteral("artefacts/") + area);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + view + QLatin1Char('-') + QString::fromLatin1(appearance.name) + QStringLiteral(".png");
}

// A null image counts as not saved and fails the test without attempting a write.
bool saveArtefact(const QImage& image, const QString& area, const QString& view, const ArtefactAppearance& appearance) {
    const QString path = artefactPath(area, view, appearance);
    const bool saved = !image.isNull() && image.save(path, "PNG");
    EXPECT_TRUE(saved) << path.toStdString();
    return saved;
}

// Without a window the result is a null image.
QImage renderedWindow(QQuickWindow* window) {
    if (!window) return {};
    waitForAnimations(window);
    return window->grabWindow();
}

bool saveArtefact(QQuickWindow* window, const QString& area, const QString& view, const ArtefactAppearance& appearance) {
    if (!window) {
        ADD_FAILURE() << "no window to save";
        return false;
    }
    const QImage image = renderedWindow(window);
    const std::string where = QString(area + QLatin1Char('/') + view).toStdString();
    // A picture for a person to look at holds no text drawn over another,
    // and a screen reader hears what it shows.
    expectTextsApart(window, image.convertToFormat(QImage::Format_RGB32), where);
    expectAccessibleWindow(window, image, where);
    return saveArtefact(image, area, view, appearance);
}

namespace {

void saveInFirstAppearances(QQuickWindow* window, const QString& area, const QString& view, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        const ArtefactAppearance& appearance = artefactAppearances()[index];
        appearance.apply();
        saveArtefact(window, area, view, appearance);
    }
    // The appearance outlives this call, so later tests would otherwise start in the last one
    // applied.
    artefactAppearances().front().apply();
}

} // namespace

void saveArtefactsInEveryAppearance(QQuickWindow* window, const QString& area, const QString& view) {
    saveInFirstAppearances(window, area, view, artefactAppearances().size());
}

void saveArtefactsLightAndDark(QQuickWindow* window, const QString& area, const QString& view) {
    saveInFirstAppearances(window, area, view, 2);
}

} // namespace vellora::test
