#include "VelloraPlatform/UserDefaults.h"

#include "VelloraPlatform/PlatformLog.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace vellora {
namespace {

// Keys are stored flat: QSettings' "/" groups are not used by the store.
bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray data = device.readAll();
    if (data.trimmed().isEmpty()) return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (json::isInteger(value))
            map.insert(it.key(), QVariant::fromValue(static_cast<qlonglong>(value.toInteger())));
        else
            map.insert(it.key(), value.toVariant());
    }
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(json::canonical(object)) >= 0;
}

} // namespace

QSettings::Format UserDefaults::jsonFormat() {
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

UserDefaults::UserDefaults(const QString& bundleIdentifier)
    : UserDefaults(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                       .filePath(bundleIdentifier + QStringLiteral("/defaults.json")),
                   PathTag{}) {}

UserDefaults::UserDefaults(const QString& path, PathTag) {
    files::ensurePrivateFolder(QFileInfo(path).absolutePath());
    // QSettings also writes on its own from the event loop, through QSaveFile,
    // which gives a new file the umask's mode but keeps the mode of an existing
    // one: create the file private (and tighten an old one) before it does.
    const files::Descriptor file(files::openPrivateFile(path, O_RDONLY | O_CREAT));
    if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0) files::throwFileError(QStringLiteral("Could not protect the defaults"), path, errno);
    m_settings = std::make_unique<QSettings>(path, jsonFormat());
    m_settings->setAtomicSyncRequired(true);
}

std::unique_ptr<UserDefaults> UserDefaults::atPath(const QString& path) {
    return std::unique_ptr<UserDefaults>(new UserDefaults(path, PathTag{}));
}

UserDefaults::~UserDefaults() { sync(); }

QVariant UserDefaults::value(const QString& key) const {
    // QSettings hands back the value as it was set until the file is re-read;
    // give callers the same types either way.
    const QVariant stored = m_settings->value(key);
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QVariant::fromValue(stored.toLongLong());
    case QMetaType::Float:
        return QVariant::fromValue(stored.toDouble());
    default:
        return stored;
    }
}
bool UserDefaults::contains(const QString& key) const { return m_settings->contains(key); }
void UserDefaults::setValue(const QString& key, const QVariant& value) { m_settings->setValue(key, value); }
void UserDefaults::remove(const QString& key) { m_settings->remove(key); }

void UserDefaults::sync() {
    m_settings->sync();
    // QSettings writes through QSaveFile with the umask's mode; keep it private.
    QFile::setPermissions(m_settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile syncs the file but not the folder its rename changed.
    if (m_settings->status() != QSettings::NoError) return;
    try {
        files::syncFolder(QFileInfo(m_settings->fileName()).absolutePath());
    } catch (const Error& error) {
        qCWarning(platformLog, "Could not synchronise the user defaults folder: %s", error.what());
    }
}

QString UserDefaults::filePath() const { return m_settings->fileName(); }

} // namespace vellora
