/*
 * Works out the effective scheme, contrast, motion and transparency from the application's
 * choices, the desktop's preferences and the system palette. The functions in the design namespace
 * depend on their arguments alone, while the object keeps the choices and the last result. Changed
 * choices and the desktop's signal both lead to update(), which resolves everything afresh and
 * signals when the outcome differs.
 */
#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QQmlEngine>

namespace vellora::design {

bool resolvePreference(VLPreference::Value choice, std::optional<bool> desktop) {
    switch (choice) {
    case VLPreference::FollowSystem:
        return desktop.value_or(false);
    case VLPreference::Off:
        return false;
    case VLPreference::On:
        return true;
    }
    return false;
}

Appearance resolveAppearance(const AppearanceChoices& choices, const DesktopPreferences& desktop, bool paletteIsDark) {
    bool dark = false;
    switch (choices.scheme) {
    case VLColorScheme::FollowSystem:
        // The palette counts when the desktop gave no answer: a stated false with a dark palette
        // still gives light, an absent value with that palette gives dark.
        dark = desktop.prefersDark.value_or(paletteIsDark);
        break;
    case VLColorScheme::Light:
        dark = false;
        break;
    case VLColorScheme::Dark:
        dark = true;
        break;
    }
    const bool contrast = resolvePreference(choices.contrast, desktop.highContrast);
    if (dark) return contrast ? Appearance::DarkContrast : Appearance::Dark;
    return contrast ? Appearance::LightContrast : Appearance::Light;
}

} // namespace vellora::design

namespace vellora {

using design::AppearanceChoices;

namespace {

// Dark means the window background has a lower lightness than its text: 40 under 230 is dark,
// equal values are not. Without an application object the answer is light.
bool systemPaletteIsDark() {
    if (!qGuiApp) return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace

VLAppearance::VLAppearance(std::unique_ptr<design::DesktopAppearance> desktop, QObject* parent)
    : QObject(parent), m_desktop(std::move(desktop)) {
    if (m_desktop) connect(m_desktop.get(), &design::DesktopAppearance::preferencesChanged, this, &VLAppearance::update);
    update();
}

VLAppearance::~VLAppearance() = default;

void VLAppearance::setColorScheme(VLColorScheme::Value scheme) {
    if (scheme == m_choices.scheme) return;
    m_choices.scheme = scheme;
    emit choicesChanged();
    update();
}

// The member pointer lets three setters share one path. choicesChanged goes out before update(),
// so its listeners see the new choice but still the old effective values.
void VLAppearance::choose(VLPreference::Value AppearanceChoices::*choice, VLPreference::Value value) {
    if (m_choices.*choice == value) return;
    m_choices.*choice = value;
    emit choicesChanged();
    update();
}

void VLAppearance::setContrast(VLPreference::Value preference) { choose(&AppearanceChoices::contrast, preference); }
void VLAppearance::setMotion(VLPreference::Value preference) { choose(&AppearanceChoices::reduceMotion, preference); }
void VLAppearance::setTransparency(VLPreference::Value preference) { choose(&AppearanceChoices::reduceTransparency, preference); }

bool VLAppearance::dark() const {
    return m_appearance == design::Appearance::Dark || m_appearance == design::Appearance::DarkContrast;
}

bool VLAppearance::highContrast() const {
    return m_appearance == design::Appearance::LightContrast || m_appearance == design::Appearance::DarkContrast;
}

void VLAppearance::update() {
    const design::DesktopPreferences desktop = m_desktop ? m_desktop->preferences() : design::DesktopPreferences{};
    const design::Appearance appearance = design::resolveAppearance(m_choices, desktop, systemPaletteIsDark());
    const bool reduceMotion = design::resolvePreference(m_choices.reduceMotion, desktop.reduceMotion);
    const bool reduceTransparency = design::resolvePreference(m_choices.reduceTransparency, desktop.reduceTransparency);
    // The members start as light with both reductions off, so a first update() that resolves to
    // the same emits nothing.
    if (appearance == m_appearance && reduceMotion == m_reduceMotion && reduceTransparency == m_reduceTransparency) return;
    // All three are stored before the signal, so a slot never reads a mix of old and new values.
    m_appearance = appearance;
    m_reduceMotion = reduceMotion;
    m_reduceTransparency = reduceTransparency;
    emit appearanceChanged();
}

VLAppearance* VLAppearance::instance() {
    static QPointer<VLAppearance> shared;
    // The QPointer turns null when the application object deletes its child, so no dangling
    // pointer is handed out.
    if (!shared) shared = new VLAppearance(std::make_unique<design::PortalDesktopAppearance>(), qApp);
    return shared;
}

VLAppearance* VLAppearance::create(QQmlEngine*, QJSEngine*) {
    VLAppearance* appearance = instance();
    // Without this the QML engine would own the object its factory returns and delete it on
    // shutdown, while other engines and C++ still use it.
    QJSEngine::setObjectOwnership(appearance, QJSEngine::CppOwnership);
    return appearance;
}

} // namespace vellora
