#pragma once

#include "VelloraPlatform/AlertPresenter.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace vellora {

// The user-defaults store: one private JSON file (0600, written atomically)
// whose values keep their JSON types, so that a stored Boolean, number and
// string stay apart. Keys are used exactly as given (callers prefix them with
// the bundle identifier). Main thread only.
//
// Opening never overwrites a file it could not read. A file that holds no
// JSON object, or is larger than any settings file (16 MB), is moved aside
// ("defaults.json.unreadable-<UTC time>", or ".too-large-<UTC time>" for one
// too large) and the store starts empty. A file
// its owner may not read (by its mode, or refused by the system) is left as
// it is: the store starts empty and saves nothing. Where the folder cannot be
// written (read-only, another owner, a read-only file system) the store keeps
// what it read in memory and saves nothing, leaving the file as it is. A symbolic link in place of the
// file or its folder, or anything but a file or folder there, is refused
// with a FileError whose description is the sentence to show.
class UserDefaults {
public:
    // The store of `bundleIdentifier`: ~/.config/<bundle id>/defaults.json.
    explicit UserDefaults(const QString& bundleIdentifier);
    // A store kept in the file `path` (tests).
    static std::unique_ptr<UserDefaults> atPath(const QString& path);
    ~UserDefaults();

    // The stored value with its type (bool, qlonglong, double, QString,
    // QVariantList, QVariantMap), or an invalid QVariant when absent.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes pending changes now, the folder synchronised too (they are also
    // written when the store is destroyed). Nothing when the store does not
    // save.
    void sync();

    QString filePath() const;

    // False when changes live only as long as the store.
    bool saves() const noexcept { return m_settings != nullptr; }
    // Why the store does not save (a system message, no path), else empty.
    const QString& notSavedReason() const noexcept { return m_notSavedReason; }
    // Whether the file found at opening held no JSON object (or was too large).
    bool foundUnreadable() const noexcept { return m_foundUnreadable; }
    // Whether the file found at opening was not allowed to be read.
    bool readRefused() const noexcept { return m_readRefused; }
    // Where that file was moved; empty when it stayed in place.
    const QString& setAsidePath() const noexcept { return m_setAsidePath; }
    // What to tell the user, once, about how the store was opened: an
    // unreadable file or a store that does not save. None when all is well.
    std::optional<ModalAlert> openingNotice() const;

    // The QSettings format that reads and writes the JSON file.
    static QSettings::Format jsonFormat();

private:
    struct PathTag {};
    UserDefaults(const QString& path, PathTag);
    void refuseUnusable() const;
    bool mayRead() const;
    void prepareFolder();
    void openFile();
    void makePrivateFile();
    void refuseReading(int error);
    void stopSaving(int error);
    void setAside();

    QString m_path;
    std::unique_ptr<QSettings> m_settings;
    QSettings::SettingsMap m_memory; // the values of a store that does not save
    bool m_writable = true;
    QString m_notSavedReason;
    bool m_foundUnreadable = false;
    // Unread because it is larger than this program reads at all.
    bool m_foundOversized = false;
    bool m_readRefused = false;
    QString m_setAsidePath;
};

} // namespace vellora
