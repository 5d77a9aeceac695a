#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraDiagnostics/DiagnosticMessage.h"
#include "VelloraProduct/Store/LibrarySchema.h"
#include "VelloraProduct/Store/RecordDecoding.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"
#include "VelloraSupport/Sha256.h"
#include "VelloraSupport/Utf8.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {

// A refusal of the opening: its sentence for the user, and in log lines the
// system's or SQLite's own reason for it.
class OpeningRefusal final : public CloudError, public DiagnosticErrorIdentity {
public:
    OpeningRefusal(const char* sentence, QString domain, long long code)
        : CloudError(QString::fromUtf8(sentence)), m_domain(std::move(domain)), m_code(code) {}
    QString errorDomain() const override { return m_domain; }
    long long errorCode() const override { return m_code; }

private:
    QString m_domain;
    long long m_code;
};

[[noreturn]] void refuse(const char* sentence, int systemError) {
    throw OpeningRefusal(sentence, QStringLiteral("posix"), systemError);
}

[[noreturn]] void refuseBySqlite(const char* sentence, int result) {
    throw OpeningRefusal(sentence, QStringLiteral("sqlite"), result);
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
            refuse("Local storage contains a symbolic link. Choose a normal data folder location.", fault.error);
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
    if (!S_ISREG(info.st_mode))
        refuse("The local library is not a regular file. Your existing files have been kept.",
               S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
}

} // namespace

LocalNotesStore::LocalNotesStore(QString directory, Clock clock)
    : m_directory(QDir::cleanPath(std::move(directory))), m_dataHome(resolvedDataHome()),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_thread(QThread::currentThread()) {}

LocalNotesStore::~LocalNotesStore() { closeLibrary(); }

QString LocalNotesStore::directory(const QString& bundleID) {
    // Never guess a folder: without a data home there is no library location.
    const QString home = resolvedDataHome();
    if (home.isEmpty()) refuse("Cannot open local notes. Check this computer's storage permissions.", ENOENT);
    return QDir::cleanPath(home + QLatin1Char('/') + bundleID + QStringLiteral("/Local"));
}

void LocalNotesStore::open() { connection(); }

sqlite3* LocalNotesStore::connection() {
    Q_ASSERT_X(QThread::currentThread() == m_thread, "LocalNotesStore", "used off the thread that made it");
    if (m_database) return m_database;

    preparePrivateFolder(m_directory, m_dataHome);

    const QString databasePath = m_directory + QStringLiteral("/notes.sqlite3");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        requireRegularIfPresent(databasePath + QString::fromLatin1(suffix));
    }

    // SQLite alone opens the library file: closing any descriptor of it
    // would drop every lock the process holds there, and another program
    // would then delete the write-ahead log under us. The file is made
    // private by its path instead, before anything is written to it (the
    // logs take its mode); the folder is private, so the path checked above
    // cannot be swapped meanwhile, and NOFOLLOW refuses a link as the file.
    const QByteArray nativePath = QFile::encodeName(databasePath);
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(nativePath.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (opened != SQLITE_OK || db == nullptr) {
        if (db) sqlite3_close_v2(db);
        if (opened == SQLITE_CANTOPEN || opened == SQLITE_PERM || opened == SQLITE_READONLY)
            refuseBySqlite("Cannot open local notes. Check this computer's storage permissions.", opened);
        refuseBySqlite("Cannot open the local library. Your existing notes have been kept.", opened);
    }
    // SQLite opens a file this process may not write read-only, and the
    // first statement on a library kept in write-ahead mode would then make
    // its log and shared memory beside it. A refused open changes nothing.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        refuseBySqlite("Cannot open local notes. Check this computer's storage permissions.", SQLITE_READONLY);
    }
    if (::chmod(nativePath.constData(), 0600) != 0) {
        const int error = errno;
        sqlite3_close_v2(db);
        refuse("Cannot protect the local notes file.", error);
    }
    // A failure's log line names SQLite's own result (a read-only folder's
    // write, say), not only its family.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 1500);

    try {
        execute(db, "PRAGMA journal_mode=WAL");
        execute(db, "PRAGMA synchronous=FULL");
        store::applySchemaSteps(db);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    m_database = db;
    return db;
}

void LocalNotesStore::closeLibrary() {
    // The change counts are the connection's: a new one starts them again.
    m_written.reset();
    if (m_database) sqlite3_close_v2(std::exchange(m_database, nullptr));
}

store::SqliteStatement LocalNotesStore::statement(Db db, const char* sql, const QStringList& binds) {
    return store::SqliteStatement(db, sql, binds);
}

void LocalNotesStore::execute(Db db, const char* sql) { store::execute(db, sql); }

QString LocalNotesStore::hash(const QString& text) {
    // Digested in slices: toUtf8() of a whole 10 MB body would reserve 30 MB
    // for each save. A slice never ends between the halves of a surrogate
    // pair, so the slices' bytes are those of the whole text.
    constexpr qsizetype slice = 64 * 1024;
    const QStringView all(text);
    Sha256 digest;
    for (qsizetype at = 0; at < all.size();) {
        qsizetype end = std::min(all.size(), at + slice);
        if (end < all.size() && all[end - 1].isHighSurrogate()) --end;
        digest.add(all.sliced(at, end - at).toUtf8());
        at = end;
    }
    return digest.peekHex();
}

void LocalNotesStore::voiceIdentifier(const QString& value) {
    if (!store::isValidIdentity(value))
        store::journalInvalid(QStringLiteral("A valid recording operation identity is required."));
}

QString LocalNotesStore::voiceJSON(const QJsonObject& object) { return QString::fromUtf8(json::canonical(object)); }

QString LocalNotesStore::voiceJSON(const QJsonArray& array) { return QString::fromUtf8(json::canonical(array)); }

QString LocalNotesStore::voiceJSON(const QStringList& texts) { return voiceJSON(QJsonArray::fromStringList(texts)); }

QDateTime LocalNotesStore::now() const { return m_clock().toUTC(); }

QString LocalNotesStore::timestamp() const { return now().toString(Qt::ISODateWithMs); }

} // namespace vellora
