#pragma once

#include "VelloraProduct/qml/Design/DesignTokenColor.h"
#include "VelloraProduct/qml/Design/DesktopAppearance.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace vellora::design {

// Which value each preference takes: the desktop's, or one the application
// (or a test) sets.
struct AppearanceChoices {
    enum class Scheme { FollowSystem, Light, Dark };
    enum class Switch { FollowSystem, Off, On };
    Scheme scheme = Scheme::FollowSystem;
    Switch contrast = Switch::FollowSystem;
    Switch reduceMotion = Switch::FollowSystem;
    Switch reduceTransparency = Switch::FollowSystem;
};

// The window appearance from the choices, the desktop's preferences and, as
// the last word on light or dark, whether the system palette is dark.
// Nothing known means light, standard contrast.
Appearance resolveAppearance(const AppearanceChoices& choices, const DesktopPreferences& desktop, bool paletteIsDark);
bool resolveSwitch(AppearanceChoices::Switch choice, std::optional<bool> desktop);

} // namespace vellora::design

namespace vellora {

// The appearance every token follows: the desktop's colour scheme, contrast,
// motion and transparency preferences unless the application sets its own.
// There is one for the process (the desktop is one), shared by every QML
// engine; C++ reaches it through instance(), QML as the singleton.
class VLAppearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme WRITE setColorScheme NOTIFY choicesChanged)
    Q_PROPERTY(Preference contrast READ contrast WRITE setContrast NOTIFY choicesChanged)
    Q_PROPERTY(Preference motion READ motion WRITE setMotion NOTIFY choicesChanged)
    Q_PROPERTY(Preference transparency READ transparency WRITE setTransparency NOTIFY choicesChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY appearanceChanged)
    Q_PROPERTY(bool blurAvailable READ blurAvailable CONSTANT)

public:
    enum ColorScheme { FollowSystem, Light, Dark };
    Q_ENUM(ColorScheme)
    // For contrast, reduced motion and reduced transparency: the desktop's
    // setting, or forced off or on ("On" means high contrast, reduced motion,
    // reduced transparency).
    enum Preference { System, Off, On };
    Q_ENUM(Preference)

    explicit VLAppearance(std::unique_ptr<design::DesktopAppearance> desktop, QObject* parent = nullptr);
    ~VLAppearance() override;

    ColorScheme colorScheme() const;
    void setColorScheme(ColorScheme scheme);
    Preference contrast() const;
    void setContrast(Preference preference);
    Preference motion() const;
    void setMotion(Preference preference);
    Preference transparency() const;
    void setTransparency(Preference preference);

    design::Appearance appearance() const { return m_appearance; }
    bool dark() const;
    bool highContrast() const;
    bool reduceMotion() const { return m_reduceMotion; }
    bool reduceTransparency() const { return m_reduceTransparency; }
    // Qt Quick cannot blur what lies behind a window here, so glass always
    // takes its opaque approximation.
    bool blurAvailable() const { return false; }

    // The process's appearance, created on first use (after the
    // application object) and owned by it.
    static VLAppearance* instance();
    static VLAppearance* create(QQmlEngine*, QJSEngine*);

signals:
    void choicesChanged();
    void appearanceChanged();

private:
    void update();

    std::unique_ptr<design::DesktopAppearance> m_desktop;
    design::AppearanceChoices m_choices;
    design::Appearance m_appearance = design::Appearance::Light;
    bool m_reduceMotion = false;
    bool m_reduceTransparency = false;
};

} // namespace vellora
