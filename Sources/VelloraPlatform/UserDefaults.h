#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace vellora {

// The user-defaults store: one private JSON file (0600, written atomically)
// whose values keep their JSON types, so that a stored Boolean, number and
// string stay apart. Keys are used exactly as given (callers prefix them with
// the bundle identifier). Main thread only.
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
    // written when the store is destroyed).
    void sync();

    QString filePath() const;

    // The QSettings format that reads and writes the JSON file.
    static QSettings::Format jsonFormat();

private:
    struct PathTag {};
    UserDefaults(const QString& path, PathTag);
    std::unique_ptr<QSettings> m_settings;
};

} // namespace vellora
