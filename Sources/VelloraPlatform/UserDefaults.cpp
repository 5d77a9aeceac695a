#include "VelloraPlatform/UserDefaults.h"

#include "VelloraPlatform/PlatformLog.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

// Larger than any settings file this program writes by far.
constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

// Keys are stored flat: QSettings' "/" groups are not used by the store.
// Only a JSON object (or nothing at all) is a settings file.
bool parseJson(const QByteArray& data, QSettings::SettingsMap& map) {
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

bool readJson(QIODevice& device, QSettings::SettingsMap& map) { return parseJson(device.readAll(), map); }

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(json::canonical(object)) >= 0;
}

// The failures that mean "this place cannot be written", as opposed to a
// fault: the store then runs without saving.
bool refusesWriting(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(files::nativePath(path).constData(), &info) == 0;
}

[[noreturn]] void refuse(const QString& sentence, int error) { throw FileError(sentence, error); }

} // namespace

QSettings::Format UserDefaults::jsonFormat() {
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

UserDefaults::UserDefaults(const QString& bundleIdentifier)
    : UserDefaults(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                       .filePath(bundleIdentifier + QStringLiteral("/defaults.json")),
                   PathTag{}) {}

UserDefaults::UserDefaults(const QString& path, PathTag) : m_path(path) {
    // What cannot be used is refused before anything is made or changed.
    refuseUnusable();
    // A file that may not be read leaves its folder as it is too.
    if (!mayRead()) {
        refuseReading(EACCES);
        return;
    }
    prepareFolder();
    openFile();
    if (!m_writable) return;
    m_settings = std::make_unique<QSettings>(m_path, jsonFormat());
    m_settings->setAtomicSyncRequired(true);
}

void UserDefaults::refuseUnusable() const {
    const QString folder = QFileInfo(m_path).absolutePath();
    struct stat info {};
    if (::lstat(files::nativePath(folder).constData(), &info) != 0) {
        if (errno == ENOENT) return;
        files::throwFileError(QStringLiteral("Could not inspect the settings folder"), folder, errno);
    }
    if (S_ISLNK(info.st_mode))
        refuse(QStringLiteral("The settings folder ") + folder
                   + QStringLiteral(" is a symbolic link. Vellora does not follow links to its settings: put the "
                                    "folder itself in its place, then start Vellora again."),
               ELOOP);
    if (!S_ISDIR(info.st_mode))
        refuse(QStringLiteral("A file stands where Vellora keeps its settings folder (") + folder
                   + QStringLiteral("). Move the file elsewhere, then start Vellora again."),
               ENOTDIR);
    if (::lstat(files::nativePath(m_path).constData(), &info) != 0) {
        if (errno == ENOENT) return;
        files::throwFileError(QStringLiteral("Could not inspect the settings file"), m_path, errno);
    }
    if (S_ISLNK(info.st_mode))
        refuse(QStringLiteral("The settings file ") + m_path
                   + QStringLiteral(" is a symbolic link. Vellora does not follow links to its settings: put the "
                                    "file itself in its place, then start Vellora again."),
               ELOOP);
    if (S_ISDIR(info.st_mode))
        refuse(QStringLiteral("A folder stands where Vellora keeps its settings file (") + m_path
                   + QStringLiteral("). Move the folder elsewhere, then start Vellora again."),
               EISDIR);
    if (!S_ISREG(info.st_mode))
        refuse(QStringLiteral("Something other than a file stands where Vellora keeps its settings file (") + m_path
                   + QStringLiteral("). Move it elsewhere, then start Vellora again."),
               EINVAL);
}

void UserDefaults::prepareFolder() {
    const QString folder = QFileInfo(m_path).absolutePath();
    struct stat info {};
    if (::lstat(files::nativePath(folder).constData(), &info) != 0) {
        if (errno != ENOENT) files::throwFileError(QStringLiteral("Could not inspect the settings folder"), folder, errno);
        try {
            files::ensurePrivateFolder(folder);
        } catch (const FileError& error) {
            if (!refusesWriting(error.systemError())) throw;
            stopSaving(error.systemError());
        }
        return;
    }
    // A folder its owner made read-only is taken at its word: it is never
    // loosened, only kept from others.
    if ((info.st_mode & S_IWUSR) == 0) return stopSaving(EACCES);
    if ((info.st_mode & 077) != 0 && ::chmod(files::nativePath(folder).constData(), info.st_mode & 0700) != 0) {
        if (!refusesWriting(errno)) files::throwFileError(QStringLiteral("Could not make the folder private"), folder, errno);
        return stopSaving(errno);
    }
    if (::access(files::nativePath(folder).constData(), W_OK | X_OK) != 0) {
        if (!refusesWriting(errno)) files::throwFileError(QStringLiteral("Could not inspect the settings folder"), folder, errno);
        stopSaving(errno);
    }
}

bool UserDefaults::mayRead() const {
    // A file its owner made unreadable is taken at its word, as a read-only
    // folder is, even where this process could read it all the same (root).
    const QByteArray path = files::nativePath(m_path);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
    if ((info.st_mode & S_IRUSR) == 0) return false;
    return ::access(path.constData(), R_OK) == 0 || (errno != EACCES && errno != EPERM);
}

void UserDefaults::openFile() {
    // readPrivateFile refuses a link or a non-file that appeared since.
    QSettings::SettingsMap values;
    std::optional<QByteArray> data;
    bool oversized = false;
    try {
        data = files::readPrivateFile(m_path, maxFileBytes);
    } catch (const FileError& error) {
        if (error.systemError() == EACCES || error.systemError() == EPERM) return refuseReading(error.systemError());
        // Larger than this program ever writes: no settings file of its own.
        if (error.systemError() != EFBIG) throw;
        oversized = true;
    }
    if (oversized || (data && !parseJson(*data, values))) {
        // Never written over: QSettings would keep only the keys set from
        // now on.
        m_foundUnreadable = true;
        m_foundOversized = oversized;
        values.clear();
        if (m_writable) setAside();
    }
    if (m_writable) makePrivateFile();
    // A store that does not save keeps what it read itself.
    if (!m_writable) m_memory = std::move(values);
}

void UserDefaults::makePrivateFile() {
    // QSettings also writes on its own from the event loop, through QSaveFile,
    // which gives a new file the umask's mode but keeps the mode of an existing
    // one: create the file private (and tighten an old one) before it does.
    try {
        const files::Descriptor file(files::openPrivateFile(m_path, O_RDONLY | O_CREAT));
        if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0) {
            if (!refusesWriting(errno)) files::throwFileError(QStringLiteral("Could not protect the defaults"), m_path, errno);
            stopSaving(errno);
        }
    } catch (const FileError& error) {
        if (!refusesWriting(error.systemError())) throw;
        stopSaving(error.systemError());
    }
}

void UserDefaults::setAside() {
    // Named for why it was set aside, as its alert says.
    const QString base = m_path + (m_foundOversized ? QStringLiteral(".too-large-") : QStringLiteral(".unreadable-"))
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    QString target = base;
    for (int n = 2; exists(target); ++n) target = base + QLatin1Char('-') + QString::number(n);
    if (::rename(files::nativePath(m_path).constData(), files::nativePath(target).constData()) != 0) {
        if (!refusesWriting(errno))
            files::throwFileError(QStringLiteral("Could not set aside the unreadable settings"), m_path, errno);
        return stopSaving(errno);
    }
    m_setAsidePath = target;
    try {
        files::syncFolder(QFileInfo(m_path).absolutePath());
    } catch (const Error& error) {
        qCWarning(platformLog, "Could not synchronise the user defaults folder: %s", error.what());
    }
}

void UserDefaults::refuseReading(int error) {
    // Nothing is written: a save would replace the settings it could not read.
    m_readRefused = true;
    stopSaving(error);
}

void UserDefaults::stopSaving(int error) {
    m_writable = false;
    m_notSavedReason = QString::fromLocal8Bit(std::strerror(error));
}

std::unique_ptr<UserDefaults> UserDefaults::atPath(const QString& path) {
    return std::unique_ptr<UserDefaults>(new UserDefaults(path, PathTag{}));
}

UserDefaults::~UserDefaults() { sync(); }

std::optional<ModalAlert> UserDefaults::openingNotice() const {
    const QString folder = QFileInfo(m_path).absolutePath();
    const QStringList ok{QStringLiteral("OK")};
    if (m_readRefused)
        return ModalAlert{QStringLiteral("Vellora could not read its settings"),
                          QStringLiteral("It started with the default settings and will not save them, because it is not "
                                         "allowed to read ")
                              + m_path + QStringLiteral(" (") + m_notSavedReason
                              + QStringLiteral("). The file was left as it is. Allow your user to read and write it, then "
                                               "start Vellora again."),
                          ok};
    // Too large is no damage the user could look for: say what it is, so
    // that the file can be trimmed or removed.
    const QString tooLarge = QStringLiteral("The file is larger than the ") + QString::number(maxFileBytes / (1024 * 1024))
                             + QStringLiteral(" MB that Vellora reads, so Vellora started with the default settings");
    if (m_foundOversized && !m_setAsidePath.isEmpty())
        return ModalAlert{QStringLiteral("Vellora\u2019s settings file is too large"),
                          tooLarge + QStringLiteral(". The file was kept as ") + QFileInfo(m_setAsidePath).fileName()
                              + QStringLiteral(" in ") + folder + QStringLiteral("."),
                          ok};
    if (m_foundOversized)
        return ModalAlert{QStringLiteral("Vellora\u2019s settings file is too large"),
                          tooLarge + QStringLiteral(" and will not save them, because it cannot write to ") + folder
                              + QStringLiteral(" (") + m_notSavedReason + QStringLiteral("). The file ") + m_path
                              + QStringLiteral(" was left as it is."),
                          ok};
    if (m_foundUnreadable && !m_setAsidePath.isEmpty())
        return ModalAlert{QStringLiteral("Vellora could not read its settings"),
                          QStringLiteral("It started with the default settings. The file it could not read was kept as ")
                              + QFileInfo(m_setAsidePath).fileName() + QStringLiteral(" in ") + folder + QStringLiteral("."),
                          ok};
    if (m_foundUnreadable)
        return ModalAlert{QStringLiteral("Vellora could not read its settings"),
                          QStringLiteral("It started with the default settings and will not save them, because it "
                                         "cannot write to ")
                              + folder + QStringLiteral(" (") + m_notSavedReason + QStringLiteral("). The file ") + m_path
                              + QStringLiteral(" was left as it is."),
                          ok};
    if (!saves())
        return ModalAlert{QStringLiteral("Settings will not be saved"),
                          QStringLiteral("Vellora cannot write to ") + folder + QStringLiteral(" (") + m_notSavedReason
                              + QStringLiteral("). It started with the settings stored there; changes made now are "
                                               "lost when you quit."),
                          ok};
    return std::nullopt;
}

QVariant UserDefaults::value(const QString& key) const {
    // QSettings hands back the value as it was set until the file is re-read;
    // give callers the same types either way.
    const QVariant stored = m_settings ? m_settings->value(key) : m_memory.value(key);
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
bool UserDefaults::contains(const QString& key) const { return m_settings ? m_settings->contains(key) : m_memory.contains(key); }
void UserDefaults::setValue(const QString& key, const QVariant& value) {
    if (m_settings)
        m_settings->setValue(key, value);
    else
        m_memory.insert(key, value);
}
void UserDefaults::remove(const QString& key) {
    if (m_settings)
        m_settings->remove(key);
    else
        m_memory.remove(key);
}

void UserDefaults::sync() {
    if (!m_settings) return;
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

QString UserDefaults::filePath() const { return m_settings ? m_settings->fileName() : m_path; }

} // namespace vellora
