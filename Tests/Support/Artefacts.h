#pragma once

#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QImage>
#include <QQuickWindow>
#include <QString>
#include <array>
#include <ostream>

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

// <build>/artefacts/<area>/<view>-<appearance>.png; the folder is created.
QString artefactPath(const QString& area, const QString& view, const ArtefactAppearance& appearance);

// The window as a person sees it once it is still: its finite animations,
// transitions and behaviours have ended and its layout has settled.
QImage renderedWindow(QQuickWindow* window);

// Saves a rendered window (once still, as above) or an image there, for a
// person to look at. Fails the current test when the file cannot be written.
bool saveArtefact(QQuickWindow* window, const QString& area, const QString& view, const ArtefactAppearance& appearance);
bool saveArtefact(const QImage& image, const QString& area, const QString& view, const ArtefactAppearance& appearance);

// Saves the window in every appearance, or in light and dark only, then
// gives the process the first appearance back.
void saveArtefactsInEveryAppearance(QQuickWindow* window, const QString& area, const QString& view);
void saveArtefactsLightAndDark(QQuickWindow* window, const QString& area, const QString& view);

} // namespace vellora::test
