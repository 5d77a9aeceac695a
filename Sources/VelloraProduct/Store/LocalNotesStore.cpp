#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"
#include "VelloraSupport/Utf8.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {

[[noreturn]] void refuse(const char* sentence) {
    throw CloudError(QString::fromUtf8(sentence));
}

[[noreturn]] void throwFileError(const QString& what, int error) {
    throw FileError(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)), error);
}

// The user's data home with its symbolic links resolved. The link walk stops
// there: a system folder above it that is itself a link (a distribution that
// links /home) is not the library's business. Empty when there is none.
QString resolvedDataHome() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty()) return {};
    const QString canonical = QFileInfo(location).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? location : canonical);
}

// The library folder: no symbolic link from the folder up to the data home
// (when the folder lies inside it) or to the root. The walk stops at the
// data home: a system folder above it that is itself a link (a distribution
// that links /home) is not the library's business.
void preparePrivateFolder(const QString& directory, const QString& home) {
    files::PrivateFolderPolicy policy;
    policy.walkParents = true;
    policy.linkWalkTop = home;
    policy.raise = [](const files::FolderFault& fault) {
        using Kind = files::FolderFault::Kind;
        switch (fault.kind) {
        case Kind::redirected:
            refuse("Local storage contains a symbolic link. Choose a normal data folder location.");
        case Kind::protect:
        case Kind::notOwned:
            throwFileError(QStringLiteral("Cannot protect the folder ") + fault.path, fault.error);
        case Kind::notFolder:
        case Kind::inspect:
        case Kind::create:
        case Kind::sync:
            throwFileError(QStringLiteral("Cannot create the folder ") + fault.path, fault.error);
        }
    };
    files::preparePrivateFolder(directory, policy);
}

// A present item must be a regular file; a missing or unreadable one is fine.
void requireRegularIfPresent(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return;
    if (!S_ISREG(info.st_mode)) refuse("The local library is not a regular file. Your existing files have been kept.");
}

const char* const schemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS notes (id TEXT PRIMARY KEY NOT NULL, payload TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS voice_sessions (id TEXT PRIMARY KEY NOT NULL, payload TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS voice_events (session_id TEXT NOT NULL, event_id TEXT NOT NULL, request TEXT NOT NULL, "
    "receipt TEXT NOT NULL, PRIMARY KEY (session_id, event_id))",
    "CREATE TABLE IF NOT EXISTS voice_items (session_id TEXT NOT NULL, item_id TEXT NOT NULL, sequence INTEGER NOT NULL, "
    "payload TEXT NOT NULL, PRIMARY KEY (session_id, item_id), UNIQUE (session_id, sequence))",
    "CREATE TABLE IF NOT EXISTS voice_instructions (id TEXT PRIMARY KEY NOT NULL, revision INTEGER NOT NULL UNIQUE, "
    "payload TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS voice_instruction_events (id TEXT PRIMARY KEY NOT NULL, request TEXT NOT NULL, "
    "receipt TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS voice_organization_batches (sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
    "session_id TEXT NOT NULL, batch_id TEXT NOT NULL, request TEXT NOT NULL, payload TEXT NOT NULL, "
    "UNIQUE(session_id,batch_id))",
    "CREATE INDEX IF NOT EXISTS voice_organization_session_sequence ON voice_organization_batches(session_id, sequence)",
    "CREATE TABLE IF NOT EXISTS voice_organization_undo (session_id TEXT NOT NULL, batch_id TEXT NOT NULL, "
    "event_id TEXT NOT NULL, receipt TEXT NOT NULL, PRIMARY KEY(session_id,batch_id), UNIQUE(session_id,event_id))",
    "CREATE TABLE IF NOT EXISTS voice_organization_jobs (sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
    "job_id TEXT NOT NULL UNIQUE, session_id TEXT NOT NULL, request TEXT NOT NULL, status TEXT NOT NULL, "
    "payload TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS voice_organization_job_session_sequence ON voice_organization_jobs(session_id, sequence)",
    "CREATE INDEX IF NOT EXISTS voice_organization_job_status_sequence ON voice_organization_jobs(status, sequence)",
    "CREATE TABLE IF NOT EXISTS voice_talk_epochs (session_id TEXT NOT NULL, epoch_id TEXT NOT NULL, "
    "epoch_order INTEGER NOT NULL, state TEXT NOT NULL, payload TEXT NOT NULL, PRIMARY KEY (session_id, epoch_id), "
    "UNIQUE (session_id, epoch_order))",
    "CREATE UNIQUE INDEX IF NOT EXISTS voice_talk_active_epoch ON voice_talk_epochs(session_id) "
    "WHERE state IN ('preparing','active')",
    "CREATE TABLE IF NOT EXISTS voice_talk_turns (session_id TEXT NOT NULL, turn_id TEXT NOT NULL, "
    "sequence INTEGER NOT NULL, epoch_id TEXT, state TEXT NOT NULL, payload TEXT NOT NULL, "
    "PRIMARY KEY (session_id, turn_id), UNIQUE (session_id, sequence))",
    "CREATE INDEX IF NOT EXISTS voice_talk_epoch_turns ON voice_talk_turns(session_id, epoch_id, sequence)",
    "CREATE TABLE IF NOT EXISTS voice_talk_events (session_id TEXT NOT NULL, event_id TEXT NOT NULL, "
    "request TEXT NOT NULL, receipt TEXT NOT NULL, PRIMARY KEY (session_id, event_id))",
};

} // namespace

LocalNotesStore::LocalNotesStore(QString directory)
    : m_directory(QDir::cleanPath(std::move(directory))), m_dataHome(resolvedDataHome()) {}

LocalNotesStore::~LocalNotesStore() {
    closeLibrary();
}

QString LocalNotesStore::directory(const QString& bundleID) {
    // Never guess a folder: without a data home there is no library location.
    const QString home = resolvedDataHome();
    if (home.isEmpty()) refuse("Cannot open local notes. Check this computer's storage permissions.");
    return QDir::cleanPath(home + QLatin1Char('/') + bundleID + QStringLiteral("/Local"));
}

sqlite3* LocalNotesStore::open() {
    if (m_database) return m_database;

    preparePrivateFolder(m_directory, m_dataHome);

    const QString databasePath = m_directory + QStringLiteral("/notes.sqlite3");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        requireRegularIfPresent(databasePath + QString::fromLatin1(suffix));
    }

    // Create the file private before SQLite touches it; O_NOFOLLOW refuses a
    // symbolic link as the last component.
    const QByteArray nativePath = QFile::encodeName(databasePath);
    const int fd = ::open(nativePath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) refuse("Cannot open local notes. Check this computer's storage permissions.");
    const bool protectedFile = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!protectedFile) refuse("Cannot protect the local notes file.");

    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(nativePath.constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (opened != SQLITE_OK || db == nullptr) {
        if (db) sqlite3_close_v2(db);
        refuse("Cannot open the local library. Your existing notes have been kept.");
    }
    sqlite3_busy_timeout(db, 1500);

    try {
        execute(db, "PRAGMA journal_mode=WAL");
        execute(db, "PRAGMA synchronous=FULL");
        execute(db, "BEGIN IMMEDIATE");
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    try {
        {
            store::SqliteStatement version(db, "PRAGMA user_version");
            const bool row = version.step();
            const std::optional<QString> text = row ? version.text(0) : std::nullopt;
            static const QStringList known = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                              QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
            if (!text || !known.contains(*text)) refuse("This local library needs a newer version of Vellora.");
        }
        for (const char* sql : schemaStatements) execute(db, sql);
        execute(db, "PRAGMA user_version=5");
        execute(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        throw;
    }
    m_database = db;
    return db;
}

void LocalNotesStore::closeLibrary() {
    if (m_database) {
        sqlite3_close_v2(m_database);
        m_database = nullptr;
    }
}

store::SqliteStatement LocalNotesStore::statement(Db db, const char* sql, const QStringList& binds) {
    return store::SqliteStatement(db, sql, binds);
}

void LocalNotesStore::execute(Db db, const char* sql) {
    store::execute(db, sql);
}

QString LocalNotesStore::hash(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void LocalNotesStore::voiceIdentifier(const QString& value) {
    if (!store::isValidIdentity(value)) store::journalInvalid(QStringLiteral("A valid recording operation identity is required."));
}

QString LocalNotesStore::voiceJSON(const QJsonObject& object) {
    return QString::fromUtf8(json::canonical(object));
}

QString LocalNotesStore::voiceJSON(const QJsonArray& array) {
    return QString::fromUtf8(json::canonical(array));
}

QString LocalNotesStore::voiceJSON(const QStringList& texts) {
    return voiceJSON(QJsonArray::fromStringList(texts));
}

QString LocalNotesStore::timestamp() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace vellora
