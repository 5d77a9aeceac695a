#pragma once

#include "TestCases.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// Settings files a start may find and cannot use as they are: the layouts
// users make (dotfile managers link into ~/.config), each with what the start
// must do about it.
namespace vellora::test {

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

inline QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under `root`: its path, where a link points and a digest of
// what it holds, so that two listings are equal only when nothing changed.
inline QStringList snapshot(const QString& root) {
    QStringList all;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo info(entry);
        all << entry + QLatin1Char(' ') + info.symLinkTarget() + QLatin1Char(' ') + QString::number(int(info.permissions()), 8)
                   + QLatin1Char(' ')
                   + QString::fromLatin1(QCryptographicHash::hash(bytesOf(entry), QCryptographicHash::Sha256).toHex());
    }
    all.sort();
    return all;
}

// Settings a user has: switched the tray off and the library to local.
inline const QByteArray storedSettings =
    R"({"com.dunmere.vellora.menuBarItem":false,"com.dunmere.vellora.workspaceMode":"local"})";

struct SettingsLayout : NamedCase {
    enum class Outcome {
        refused,           // "Vellora could not start"; nothing touched
        runsWithoutSaving, // the window opens; nothing touched
        setAside,          // the window opens; the file moved aside whole
    };
    // Lays out `config` (the folder of defaults.json); `elsewhere` is a
    // folder beside it that links may point into.
    void (*prepare)(const QString& config, const QString& elsewhere);
    Outcome outcome;
    const char* alert; // the alert's message
    const char* logLine;
};

inline const SettingsLayout settingsLayouts[] = {
    {"folderInPlaceOfTheFile",
     [](const QString& config, const QString&) {
         QDir().mkpath(config + QStringLiteral("/defaults.json"));
         writeBytes(config + QStringLiteral("/defaults.json/notes.txt"), "kept");
     },
     SettingsLayout::Outcome::refused, "Vellora could not start", "Launch failed: "},
    {"linkInPlaceOfTheFile",
     [](const QString& config, const QString& elsewhere) {
         QDir().mkpath(config);
         writeBytes(elsewhere + QStringLiteral("/defaults.json"), storedSettings);
         QFile::link(elsewhere + QStringLiteral("/defaults.json"), config + QStringLiteral("/defaults.json"));
     },
     SettingsLayout::Outcome::refused, "Vellora could not start", "Launch failed: "},
    {"linkInPlaceOfTheFolder",
     [](const QString& config, const QString& elsewhere) {
         writeBytes(elsewhere + QStringLiteral("/defaults.json"), storedSettings);
         QFile::link(elsewhere, config);
     },
     SettingsLayout::Outcome::refused, "Vellora could not start", "Launch failed: "},
    {"readOnlyFolder",
     [](const QString& config, const QString&) {
         QDir().mkpath(config);
         writeBytes(config + QStringLiteral("/defaults.json"), storedSettings);
         QFile::setPermissions(config + QStringLiteral("/defaults.json"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
     },
     SettingsLayout::Outcome::runsWithoutSaving, "Settings will not be saved", "User defaults will not be saved: "},
    {"strayComma",
     [](const QString& config, const QString&) {
         QDir().mkpath(config);
         QByteArray damaged = storedSettings;
         damaged.insert(damaged.size() - 1, ',');
         writeBytes(config + QStringLiteral("/defaults.json"), damaged);
         QFile::setPermissions(config + QStringLiteral("/defaults.json"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
     },
     SettingsLayout::Outcome::setAside, "Vellora could not read its settings",
     "User defaults could not be read; set aside as defaults.json.unreadable-"},
    {"validButOver16MB",
     [](const QString& config, const QString&) {
         QDir().mkpath(config);
         QByteArray large = storedSettings;
         large.insert(large.size() - 1, R"(,"com.dunmere.vellora.padding":")" + QByteArray(16 * 1024 * 1024, 'x') + '"');
         writeBytes(config + QStringLiteral("/defaults.json"), large);
         QFile::setPermissions(config + QStringLiteral("/defaults.json"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
     },
     SettingsLayout::Outcome::setAside, "Vellora\u2019s settings file is too large",
     "User defaults could not be read; set aside as defaults.json.too-large-"},
    // By its mode: a start as root, which could read it anyway, does the same.
    {"fileItsOwnerMayNotRead",
     [](const QString& config, const QString&) {
         QDir().mkpath(config);
         writeBytes(config + QStringLiteral("/defaults.json"), storedSettings);
         QFile::setPermissions(config + QStringLiteral("/defaults.json"), {});
     },
     SettingsLayout::Outcome::runsWithoutSaving, "Vellora could not read its settings", "User defaults will not be saved: "},
};

// What a start left: unchanged (`before` and `after` are snapshots) for a
// refusal or a store that does not save; for a file set aside, that file
// holds the bytes `found`.
inline void expectSettingsKept(const SettingsLayout& layout, const QString& config, const QStringList& before,
                               const QStringList& after, const QByteArray& found) {
    if (layout.outcome != SettingsLayout::Outcome::setAside) {
        EXPECT_EQ(after, before);
        return;
    }
    const QStringList aside = QDir(config).entryList(
        {QStringLiteral("defaults.json.unreadable-*"), QStringLiteral("defaults.json.too-large-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << QDir(config).entryList().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(bytesOf(config + QLatin1Char('/') + aside[0]), found);
}

} // namespace vellora::test
