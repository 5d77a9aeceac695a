#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QQmlEngine>

namespace vellora::design {

bool resolveSwitch(AppearanceChoices::Switch choice, std::optional<bool> desktop) {
    switch (choice) {
    case AppearanceChoices::Switch::FollowSystem:
        return desktop.value_or(false);
    case AppearanceChoices::Switch::Off:
        return false;
    case AppearanceChoices::Switch::On:
        return true;
    }
    return false;
}

Appearance resolveAppearance(const AppearanceChoices& choices, const DesktopPreferences& desktop, bool paletteIsDark) {
    bool dark = false;
    switch (choices.scheme) {
    case AppearanceChoices::Scheme::FollowSystem:
        dark = desktop.prefersDark.value_or(paletteIsDark);
        break;
    case AppearanceChoices::Scheme::Light:
        dark = false;
        break;
    case AppearanceChoices::Scheme::Dark:
        dark = true;
        break;
    }
    const bool contrast = resolveSwitch(choices.contrast, desktop.highContrast);
    if (dark) return contrast ? Appearance::DarkContrast : Appearance::Dark;
    return contrast ? Appearance::LightContrast : Appearance::Light;
}

} // namespace vellora::design

namespace vellora {

using design::AppearanceChoices;

namespace {

AppearanceChoices::Switch toSwitch(VLAppearance::Preference preference) {
    switch (preference) {
    case VLAppearance::System:
        return AppearanceChoices::Switch::FollowSystem;
    case VLAppearance::Off:
        return AppearanceChoices::Switch::Off;
    case VLAppearance::On:
        return AppearanceChoices::Switch::On;
    }
    return AppearanceChoices::Switch::FollowSystem;
}

VLAppearance::Preference toPreference(AppearanceChoices::Switch value) {
    switch (value) {
    case AppearanceChoices::Switch::FollowSystem:
        return VLAppearance::System;
    case AppearanceChoices::Switch::Off:
        return VLAppearance::Off;
    case AppearanceChoices::Switch::On:
        return VLAppearance::On;
    }
    return VLAppearance::System;
}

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

VLAppearance::ColorScheme VLAppearance::colorScheme() const {
    switch (m_choices.scheme) {
    case AppearanceChoices::Scheme::FollowSystem:
        return FollowSystem;
    case AppearanceChoices::Scheme::Light:
        return Light;
    case AppearanceChoices::Scheme::Dark:
        return Dark;
    }
    return FollowSystem;
}

void VLAppearance::setColorScheme(ColorScheme scheme) {
    AppearanceChoices::Scheme value = AppearanceChoices::Scheme::FollowSystem;
    switch (scheme) {
    case FollowSystem:
        value = AppearanceChoices::Scheme::FollowSystem;
        break;
    case Light:
        value = AppearanceChoices::Scheme::Light;
        break;
    case Dark:
        value = AppearanceChoices::Scheme::Dark;
        break;
    }
    if (value == m_choices.scheme) return;
    m_choices.scheme = value;
    emit choicesChanged();
    update();
}

VLAppearance::Preference VLAppearance::contrast() const { return toPreference(m_choices.contrast); }
VLAppearance::Preference VLAppearance::motion() const { return toPreference(m_choices.reduceMotion); }
VLAppearance::Preference VLAppearance::transparency() const { return toPreference(m_choices.reduceTransparency); }

void VLAppearance::setContrast(Preference preference) {
    if (toSwitch(preference) == m_choices.contrast) return;
    m_choices.contrast = toSwitch(preference);
    emit choicesChanged();
    update();
}

void VLAppearance::setMotion(Preference preference) {
    if (toSwitch(preference) == m_choices.reduceMotion) return;
    m_choices.reduceMotion = toSwitch(preference);
    emit choicesChanged();
    update();
}

void VLAppearance::setTransparency(Preference preference) {
    if (toSwitch(preference) == m_choices.reduceTransparency) return;
    m_choices.reduceTransparency = toSwitch(preference);
    emit choicesChanged();
    update();
}

bool VLAppearance::dark() const {
    return m_appearance == design::Appearance::Dark || m_appearance == design::Appearance::DarkContrast;
}

bool VLAppearance::highContrast() const {
    return m_appearance == design::Appearance::LightContrast || m_appearance == design::Appearance::DarkContrast;
}

void VLAppearance::update() {
    const design::DesktopPreferences desktop = m_desktop ? m_desktop->preferences() : design::DesktopPreferences{};
    const design::Appearance appearance = design::resolveAppearance(m_choices, desktop, systemPaletteIsDark());
    const bool reduceMotion = design::resolveSwitch(m_choices.reduceMotion, desktop.reduceMotion);
    const bool reduceTransparency = design::resolveSwitch(m_choices.reduceTransparency, desktop.reduceTransparency);
    if (appearance == m_appearance && reduceMotion == m_reduceMotion && reduceTransparency == m_reduceTransparency)
        return;
    m_appearance = appearance;
    m_reduceMotion = reduceMotion;
    m_reduceTransparency = reduceTransparency;
    emit appearanceChanged();
}

VLAppearance* VLAppearance::instance() {
    static QPointer<VLAppearance> shared;
    if (!shared) shared = new VLAppearance(std::make_unique<design::PortalDesktopAppearance>(), qApp);
    return shared;
}

VLAppearance* VLAppearance::create(QQmlEngine*, QJSEngine*) {
    VLAppearance* appearance = instance();
    QJSEngine::setObjectOwnership(appearance, QJSEngine::CppOwnership);
    return appearance;
}

} // namespace vellora
