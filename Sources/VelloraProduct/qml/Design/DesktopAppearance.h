#pragma once

#include <QObject>
#include <QString>
#include <QDBusMessage>
#include <QVariant>
#include <optional>

#include "VelloraProduct/qml/Design/DesignTokenColor.h"

namespace vellora::design {

// What the desktop says about appearance; a value the desktop did not give
// is absent.
struct DesktopPreferences {
    std::optional<bool> prefersDark;
    std::optional<bool> highContrast;
    std::optional<bool> reduceMotion;
    std::optional<bool> reduceTransparency;
    bool operator==(const DesktopPreferences&) const = default;
};

// Folds one setting of the XDG desktop portal (namespace, key, value) into
// `preferences`; settings it does not know are ignored. Returns whether it
// changed anything.
bool applyPortalSetting(DesktopPreferences& preferences, const QString& group, const QString& key, const QVariant& value);

// Where the preferences come from. The application uses the portal; tests
// hand in fixed values.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopAppearance() override = default;
    virtual DesktopPreferences preferences() const = 0;

signals:
    void preferencesChanged();
};

// Reads org.freedesktop.portal.Settings on the session bus without blocking
// and follows its SettingChanged signal. Without a session bus or a portal it
// reports nothing, and the appearance stays on its defaults.
class PortalDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    explicit PortalDesktopAppearance(QObject* parent = nullptr);
    DesktopPreferences preferences() const override { return m_preferences; }

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    DesktopPreferences m_preferences;
};

// A fixed set of preferences, changeable by hand.
class FixedDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    explicit FixedDesktopAppearance(DesktopPreferences preferences = {}, QObject* parent = nullptr)
        : DesktopAppearance(parent), m_preferences(preferences) {}
    DesktopPreferences preferences() const override { return m_preferences; }
    void setPreferences(const DesktopPreferences& preferences) {
        if (preferences == m_preferences) return;
        m_preferences = preferences;
        emit preferencesChanged();
    }

private:
    DesktopPreferences m_preferences;
};

} // namespace vellora::design
