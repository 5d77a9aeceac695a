#include "TestSupport.h"

#include "VelloraProduct/qml/Design/DesktopAppearance.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMap>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::design;
using namespace vellora::test;

using SettingsMap = QMap<QString, QVariantMap>;

// A desktop portal's Settings interface on the private session bus, as the
// desktop would offer it.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Group name to key to value. The test fills it directly for the starting state and through
    // change() once a client is listening.
    SettingsMap settings;

    // Stores the value before announcing it, so a client that answers the signal with a fresh
    // ReadAll sees the new value too.
    void change(const QString& group, const QString& key, const QVariant& value) {
        settings[group][key] = value;
        emit SettingChanged(group, key, QDBusVariant(value));
    }

public slots:
    // Groups are matched by exact name, and a group with no settings is left out of the answer
    // instead of being returned empty.
    SettingsMap ReadAll(const QStringList& groups) {
        SettingsMap answer;
        for (const QString& group : groups)
            if (settings.contains(group)) answer.insert(group, settings.value(group));
        return answer;
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

namespace {

TEST(Portal, AppearanceFollowsTheDesktopPortal) {
    if (!QDBusConnection::sessionBus().isConnected()) VELLORA_SKIP_MISSING("needs a session bus (run through with_keyring.sh)");
    // The portal has a connection of its own, as a separate process would.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    ASSERT_TRUE(bus.isConnected());
    // QtDBus can marshal the nested map that ReadAll returns only once its type is registered, so
    // this comes before the object is exported.
    qDBusRegisterMetaType<SettingsMap>();

    FakePortalSettings portal;
    portal.settings[QStringLiteral("org.freedesktop.appearance")][QStringLiteral("color-scheme")] = 1u;
    portal.settings[QStringLiteral("org.gnome.desktop.interface")][QStringLiteral("enable-animations")] = false;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    // The name is claimed after the object is exported, so whoever finds the service also finds
    // its settings.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    VLAppearance appearance(std::make_unique<PortalDesktopAppearance>());
    EXPECT_TRUE(waitUntil([&] { return appearance.dark(); })) << "the first reading arrives without blocking";
    EXPECT_TRUE(appearance.reduceMotion());
    EXPECT_FALSE(appearance.highContrast());

    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 1u);
    EXPECT_TRUE(waitUntil([&] { return appearance.highContrast(); }));
    // The scheme is still 1, which reads as dark, so adding contrast 1 has to give the combination
    // of both.
    EXPECT_EQ(appearance.appearance(), Appearance::DarkContrast);

    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2u);
    EXPECT_TRUE(waitUntil([&] { return !appearance.dark(); }));
    EXPECT_EQ(appearance.appearance(), Appearance::LightContrast);

    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

} // namespace

#include "PortalTest.moc"
