#pragma once

#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QImage>
#include <QQuickWindow>
#include <QString>
#include <algorithm>
#include <array>
#include <ostream>
#include <string>

namespace vellora::test {

// The four appearances every view is looked at in, named as the artefact
// files are: light, dark, light-high-contrast, dark-high-contrast.
struct ArtefactAppearance {
    const char* name;
    VLColorScheme::Value scheme;
    VLPreference::Value contrast;

    // Makes the process's appearance this one (every QML engine follows).
    void apply() const;
};

const std::array<ArtefactAppearance, 4>& artefactAppearances();

inline void PrintTo(const ArtefactAppearance& appearance, std::ostream* os) { *os << appearance.name; }

// The name generator of INSTANTIATE_TEST_SUITE_P over artefactAppearances():
// the appearance's name, as a test name may spell it.
inline constexpr auto appearanceName = [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
};

// <build>/artefacts/<area>/<view>-<appearance>.png; the folder is created.
QString artefactPath(const QString& area, const QString& view, const ArtefactAppearance& appearance);

// The window as a person sees it once it is still: its finite animations,
// transitions and behaviours have ended and its layout has settled.
QImage renderedWindow(QQuickWindow* window);

// Saves a rendered window (once still, as above) or an image there, for a
// person to look at. Fails the current test when the file cannot be written;
// the window's form also checks the picture first, and fails the test (and
// still saves) where one text is drawn over another or where the
// accessibility tree does not report what the window shows. Returns whether
// the file was written.
bool saveArtefact(QQuickWindow* window, const QString& area, const QString& view, const ArtefactAppearance& appearance);
bool saveArtefact(const QImage& image, const QString& area, const QString& view, const ArtefactAppearance& appearance);

// Saves the window in every appearance, or in light and dark only, then
// gives the process the first appearance back.
void saveArtefactsInEveryAppearance(QQuickWindow* window, const QString& area, const QString& view);
void saveArtefactsLightAndDark(QQuickWindow* window, const QString& area, const QString& view);

} // namespace vellora::test
