#include "VelloraPlatform/AppPaths.h"
#include "VelloraPlatform/BuildInfo.h"
#include "VelloraPlatform/BundleLocation.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraSupport/Error.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using vellora::test::TempFolder;

namespace {

TEST(UserDefaults, KeepsBooleansNumbersAndStringsApartAcrossReopening) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("config/defaults.json"));
    {
        auto defaults = vellora::UserDefaults::atPath(path);
        defaults->setValue(QStringLiteral("com.dunmere.vellora.menuBarItem"), false);
        defaults->setValue(QStringLiteral("com.dunmere.vellora.editorTextSize"), 15);
        defaults->setValue(QStringLiteral("com.dunmere.vellora.talkPanelWidth"), 264.5);
        defaults->setValue(QStringLiteral("com.dunmere.vellora.workspaceMode"), QStringLiteral("local"));
        defaults->setValue(QStringLiteral("com.dunmere.vellora.gone"), QStringLiteral("x"));
        defaults->remove(QStringLiteral("com.dunmere.vellora.gone"));
    }
    auto reopened = vellora::UserDefaults::atPath(path);
    const QVariant flag = reopened->value(QStringLiteral("com.dunmere.vellora.menuBarItem"));
    EXPECT_EQ(flag.typeId(), QMetaType::Bool);
    EXPECT_FALSE(flag.toBool());
    const QVariant size = reopened->value(QStringLiteral("com.dunmere.vellora.editorTextSize"));
    EXPECT_EQ(size.typeId(), QMetaType::LongLong);
    EXPECT_EQ(size.toLongLong(), 15);
    EXPECT_EQ(reopened->value(QStringLiteral("com.dunmere.vellora.talkPanelWidth")).typeId(), QMetaType::Double);
    const QVariant mode = reopened->value(QStringLiteral("com.dunmere.vellora.workspaceMode"));
    EXPECT_EQ(mode.typeId(), QMetaType::QString);
    EXPECT_EQ(mode.toString(), QStringLiteral("local"));
    EXPECT_FALSE(reopened->contains(QStringLiteral("com.dunmere.vellora.gone")));
    EXPECT_FALSE(reopened->value(QStringLiteral("com.dunmere.vellora.missing")).isValid());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST(UserDefaults, TheFileStaysPrivateWhenTheEventLoopWritesIt) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.json"));
    auto defaults = vellora::UserDefaults::atPath(path);
    defaults->setValue(QStringLiteral("com.dunmere.vellora.menuBarItem"), true);
    // QSettings writes on its own once the event loop runs, without sync().
    ASSERT_TRUE(vellora::test::waitUntil([&] { return QFileInfo(path).size() > 0; }));
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
}

TEST(UserDefaults, RefusesASymbolicLinkInPlaceOfItsFile) {
    TempFolder folder;
    const QString elsewhere = folder.file(QStringLiteral("elsewhere.json"));
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("{}");
    target.close();
    const QString path = folder.file(QStringLiteral("config/defaults.json"));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("config"))));
    ASSERT_TRUE(QFile::link(elsewhere, path));
    EXPECT_THROW(
        {
            auto defaults = vellora::UserDefaults::atPath(path);
            defaults->setValue(QStringLiteral("com.dunmere.vellora.menuBarItem"), true);
        },
        vellora::FileError);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("{}"));
}

TEST(UserDefaults, AStoredNumberIsNotReadAsABoolean) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"k.bool":true,"k.int":1,"k.string":"1"})");
    file.close();
    auto defaults = vellora::UserDefaults::atPath(path);
    EXPECT_EQ(defaults->value(QStringLiteral("k.bool")).typeId(), QMetaType::Bool);
    EXPECT_EQ(defaults->value(QStringLiteral("k.int")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(defaults->value(QStringLiteral("k.string")).typeId(), QMetaType::QString);
}

TEST(BundleLocation, InstalledOnlyWithLibexecBesideBin) {
    TempFolder folder;
    const QString prefix = folder.file(QStringLiteral("prefix"));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    EXPECT_FALSE(vellora::BundleLocation::forExecutableFolder(prefix + QStringLiteral("/bin")).isInstalled());
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/libexec/vellora")));
    const auto installed = vellora::BundleLocation::forExecutableFolder(prefix + QStringLiteral("/bin"));
    EXPECT_TRUE(installed.isInstalled());
    EXPECT_EQ(QFileInfo(installed.helperFolder()).canonicalFilePath(),
              QFileInfo(prefix + QStringLiteral("/libexec/vellora")).canonicalFilePath());
    EXPECT_FALSE(vellora::BundleLocation::current().isInstalled()); // tests run from the build tree
    EXPECT_FALSE(installed.isBuildTree());
}

TEST(BundleLocation, BuildTreeOnlyWhereTheBuildWroteItsMarker) {
    EXPECT_TRUE(vellora::BundleLocation::forExecutableFolder(vellora::test::binaryPath(QStringLiteral("bin"))).isBuildTree());
    TempFolder folder;
    const QString bin = folder.file(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_FALSE(vellora::BundleLocation::forExecutableFolder(bin).isBuildTree());
    // A link in the marker's place is not the build's doing.
    const QString marker = bin + QLatin1Char('/') + QString::fromLatin1(vellora::build::buildTreeMarker);
    ASSERT_TRUE(QFile::link(vellora::test::binaryPath(QStringLiteral("bin/")) + QString::fromLatin1(vellora::build::buildTreeMarker), marker));
    EXPECT_FALSE(vellora::BundleLocation::forExecutableFolder(bin).isBuildTree());
}

TEST(AppPaths, DataFolderIsPrivateAndNamedByTheBundleIdentifier) {
    const QString bundle = QString::fromLatin1(vellora::build::bundleIdentifier);
    const QString local = vellora::AppPaths::privateFolder(bundle, QStringLiteral("Local"));
    EXPECT_TRUE(local.endsWith(bundle + QStringLiteral("/Local")));
    EXPECT_EQ(QFileInfo(local).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

TEST(BuildInfo, FlavourMatchesTheBundleIdentifier) {
    const QString bundle = QString::fromLatin1(vellora::build::bundleIdentifier);
    if (vellora::build::isDevelopment)
        EXPECT_EQ(bundle, QStringLiteral("com.dunmere.vellora.dev"));
    else
        EXPECT_EQ(bundle, QStringLiteral("com.dunmere.vellora"));
    EXPECT_FALSE(QString::fromLatin1(vellora::build::commit).isEmpty());
}

} // namespace
