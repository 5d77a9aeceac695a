#pragma once

#include "VelloraProduct/qml/Design/DesignEnums.h"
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
    VLColorScheme::Value scheme = VLColorScheme::FollowSystem;
    VLPreference::Value contrast = VLPreference::FollowSystem;
    VLPreference::Value reduceMotion = VLPreference::FollowSystem;
    VLPreference::Value reduceTransparency = VLPreference::FollowSystem;
};

// The window appearance from the choices, the desktop's preferences and, as
// the last word on light or dark, whether the system palette is dark.
// Nothing known means light, standard contrast.
Appearance resolveAppearance(const AppearanceChoices& choices, const DesktopPreferences& desktop, bool paletteIsDark);
bool resolvePreference(VLPreference::Value choice, std::optional<bool> desktop);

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
    Q_PROPERTY(vellora::VLColorScheme::Value colorScheme READ colorScheme WRITE setColorScheme NOTIFY choicesChanged)
    Q_PROPERTY(vellora::VLPreference::Value contrast READ contrast WRITE setContrast NOTIFY choicesChanged)
    Q_PROPERTY(vellora::VLPreference::Value motion READ motion WRITE setMotion NOTIFY choicesChanged)
    Q_PROPERTY(vellora::VLPreference::Value transparency READ transparency WRITE setTransparency NOTIFY choicesChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY appearanceChanged)
    Q_PROPERTY(bool blurAvailable READ blurAvailable CONSTANT)

public:
    explicit VLAppearance(std::unique_ptr<design::DesktopAppearance> desktop, QObject* parent = nullptr);
    ~VLAppearance() override;

    VLColorScheme::Value colorScheme() const { return m_choices.scheme; }
    void setColorScheme(VLColorScheme::Value scheme);
    VLPreference::Value contrast() const { return m_choices.contrast; }
    void setContrast(VLPreference::Value preference);
    VLPreference::Value motion() const { return m_choices.reduceMotion; }
    void setMotion(VLPreference::Value preference);
    VLPreference::Value transparency() const { return m_choices.reduceTransparency; }
    void setTransparency(VLPreference::Value preference);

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
    void choose(VLPreference::Value design::AppearanceChoices::*choice, VLPreference::Value value);

    std::unique_ptr<design::DesktopAppearance> m_desktop;
    design::AppearanceChoices m_choices;
    design::Appearance m_appearance = design::Appearance::Light;
    bool m_reduceMotion = false;
    bool m_reduceTransparency = false;
};

} // namespace vellora
