/*
 * Reads the desktop's colour scheme, contrast and motion settings from the settings portal over
 * D-Bus. The constructor subscribes to changes and then asks for the current values without
 * blocking; both answers pass through applyPortalSetting(), which updates m_preferences and
 * reports whether anything changed. preferencesChanged is emitted just for a real change.
 */
#include "VelloraProduct/qml/Design/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMap>

namespace vellora::design {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Portal values arrive wrapped in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    // Stops at the first value that is not a QDBusVariant; the bound keeps odd nesting from
    // looping on.
    for (int depth = 0; depth < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Clearing a known value to nullopt counts as a change too, while writing the same value again
// does not, which spares listeners needless signals.
template <typename T>
bool assign(std::optional<T>& field, std::optional<T> value) {
    if (field == value) return false;
    field = value;
    return true;
}

std::optional<bool> asBool(const QVariant& value) {
    // Strict on type: a number or string gives nullopt and is not converted.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return std::nullopt;
}

std::optional<uint> asUInt(const QVariant& value) {
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    return number;
}

using SettingsMap = QMap<QString, QVariantMap>;

} // namespace

// Two pairs of settings share a field: contrast and high-contrast write highContrast,
// reduced-motion and enable-animations write reduceMotion. The one applied last wins. False means
// unknown or unchanged.
bool applyPortalSetting(DesktopPreferences& preferences, const QString& group, const QString& key, const QVariant& rawValue) {
    const QVariant value = unwrap(rawValue);
    if (group == QLatin1String("org.freedesktop.appearance")) {
        if (key == QLatin1String("color-scheme")) {
            // 0 no preference, 1 prefer dark, 2 prefer light.
            const std::optional<uint> scheme = asUInt(value);
            // Stays empty for 0, other numbers and unreadable values, so an earlier preference is
            // cleared.
            std::optional<bool> dark;
            if (scheme == 1u)
                dark = true;
            else if (scheme == 2u)
                dark = false;
            return assign(preferences.prefersDark, dark);
        }
        if (key == QLatin1String("contrast")) {
            // 0 no preference, 1 higher contrast.
            const std::optional<uint> contrast = asUInt(value);
            // Unlike the colour scheme, 0 is stored as false; just an unreadable value gives
            // nullopt.
            return assign(preferences.highContrast, contrast ? std::optional<bool>(*contrast == 1u) : std::nullopt);
        }
        if (key == QLatin1String("reduced-motion")) {
            const std::optional<uint> motion = asUInt(value);
            return assign(preferences.reduceMotion, motion ? std::optional<bool>(*motion == 1u) : std::nullopt);
        }
        return false;
    }
    if (group == QLatin1String("org.gnome.desktop.a11y.interface") && key == QLatin1String("high-contrast"))
        return assign(preferences.highContrast, asBool(value));
    if (group == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations")) {
        const std::optional<bool> animations = asBool(value);
        // The sense is inverted: animations off (false) means reduced motion (true).
        return assign(preferences.reduceMotion, animations ? std::optional<bool>(!*animations) : std::nullopt);
    }
    return false;
}

PortalDesktopAppearance::PortalDesktopAppearance(QObject* parent) : DesktopAppearance(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the preferences keep their defaults.
    if (!bus.isConnected()) return;
    // Needed before the reply can be read as a map of groups, each a map of keys to values.
    qDBusRegisterMetaType<SettingsMap>();
    // The whole message, not typed arguments: a slot taking QDBusVariant is
    // not matched to the signal's "ssv" here.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));

    // Sent after subscribing, so a change made in between is not missed.
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("ReadAll"));
    // Limits the reply to the groups applyPortalSetting() understands; a new group there belongs
    // here too.
    call << QStringList{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("org.gnome.desktop.interface"),
                        QStringLiteral("org.gnome.desktop.a11y.interface")};
    // A missing portal answers with an error (or not at all): either way the
    // defaults stand, and nothing waits for it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // Deferred, because the watcher is still emitting the signal that runs this lambda.
        w->deleteLater();
        QDBusPendingReply<SettingsMap> reply = *w;
        if (reply.isError()) return;
        bool changed = false;
        const SettingsMap settings = reply.value();
        // QMap iterates in key order, so the org.gnome groups come after
        // org.freedesktop.appearance and override the shared fields. The setting is applied on the
        // left of ||, or the first change would stop later ones from being applied.
        for (auto group = settings.cbegin(); group != settings.cend(); ++group)
            for (auto entry = group->cbegin(); entry != group->cend(); ++entry)
                changed = applyPortalSetting(m_preferences, group.key(), entry.key(), entry.value()) || changed;
        if (changed) emit preferencesChanged();
    });
}

// Connected by its text signature, so a rename here must be matched in the SLOT() string.
void PortalDesktopAppearance::onSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The signal carries group, key and value; the value may still be wrapped and is unwrapped in
    // applyPortalSetting().
    if (arguments.size() != 3) return;
    if (applyPortalSetting(m_preferences, arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2)))
        emit preferencesChanged();
}

} // namespace vellora::design
