/*
 * Exercises opening, upgrading and refusing the SQLite library file, and the rules for what is
 * stored in it, against real folders, modes and locks. Tests prepare a file through a raw
 * connection, let a store open it, and inspect the outcome on disk or through SQL. Where a file's
 * owner must lack permission, a separate writer process does the opening, because root ignores
 * mode bits and has to become another user first. The last tests cover identities, timestamps,
 * JSON and the hash of long texts.
 */
#include "StoreTestSupport.h"
#include "TestCases.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraSessionCore/VoiceJournalError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora::test {
namespace {

const QString kNewer = QStringLiteral("This local library needs a newer version of Vellora.");
// The general storage sentence, expected both for a failed schema step and for a failed commit.
const QString kStorage = QStringLiteral("Could not read or save local notes. Your existing library has been kept. "
                                        "Check free disk space and file permissions, then retry.");

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask drops
// the file type but keeps the set-id and sticky bits, so a stray one fails the comparison.
mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// A raw connection beside the store's, to prepare or inspect a file.
struct RawDatabase {
    // Opens the file directly through SQLite, creating it if needed, with none of the store's own
    // checks.
    explicit RawDatabase(const QString& path) {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    ~RawDatabase() { sqlite3_close_v2(db); }
    // ASSERT_EQ returns from this function only; the calling test records the failure and carries
    // on.
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // Reads the first column of the first row, or gives -1 when the query has no row.
    qint64 integer(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK);
        qint64 value = -1;
        if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }
    sqlite3* db = nullptr;
};

// A library folder in `temp` whose database has one table and `version`.
QString libraryAt(const TempFolder& temp, qint64 version, const char* table) {
    const QString local = temp.file(QStringLiteral("Local"));
    EXPECT_TRUE(QDir().mkpath(local));
    // Closed when the function returns, so the store under test meets the file with no other
    // connection on it.
    RawDatabase raw(local + QStringLiteral("/notes.sqlite3"));
    raw.exec(table);
    raw.exec(QByteArray("PRAGMA user_version=" + QByteArray::number(version)).constData());
    return local;
}

using LibraryDatabaseTest = StoreTest;

TEST_F(LibraryDatabaseTest, newLibraryHasPrivateModesTheWholeSchemaAndVersionFive) {
    store->open();
    EXPECT_EQ(modeOf(libraryFolder()), 0700u);
    EXPECT_EQ(modeOf(databasePath()), 0600u);
    EXPECT_EQ(scalar("PRAGMA user_version"), QStringLiteral("5"));
    EXPECT_EQ(scalar("PRAGMA journal_mode"), QStringLiteral("wal"));
    // The logs take the library file's mode when they are made.
    EXPECT_EQ(modeOf(databasePath() + QStringLiteral("-wal")), 0600u);
    // The log and shared memory files exist only while a connection is open, so their modes are
    // read before the store closes.
    EXPECT_EQ(modeOf(databasePath() + QStringLiteral("-shm")), 0600u);
    EXPECT_EQ(scalar("PRAGMA synchronous"), QStringLiteral("2")); // FULL
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), QStringLiteral("12"));
    // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have a null sql column; the
    // condition leaves them out, so only those created by a statement are counted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"), QStringLiteral("5"));
    // The epoch of a turn stays nullable as the schema creates it.
    EXPECT_EQ(scalar("SELECT \"notnull\" FROM pragma_table_info('voice_talk_turns') WHERE name='epoch_id'"), QStringLiteral("0"));
}

TEST_F(LibraryDatabaseTest, existingFolderIsTightenedAndReopeningKeepsData) {
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    ::chmod(QFile::encodeName(libraryFolder()).constData(), 0755);
    store->open();
    EXPECT_EQ(modeOf(libraryFolder()), 0700u);
    store->create(notes::NoteInput(), QStringLiteral("a"));
    // The connection is closed before the mode is loosened, so the next store has to open the file
    // afresh.
    store->closeLibrary();
    ::chmod(QFile::encodeName(databasePath()).constData(), 0644);

    LocalNotesStore again(libraryFolder());
    // There is no explicit open here: list opens the library by itself, and the mode is tightened
    // on that path too.
    EXPECT_EQ(again.list().size(), 1u);
    EXPECT_EQ(modeOf(databasePath()), 0600u);
}

TEST_F(LibraryDatabaseTest, secondOpenReturnsTheCachedConnection) {
    store->open();
    sqlite3* first = StoreProbe::connection(*store);
    // Nothing on disk is looked at again: a removed folder goes unnoticed.
    ASSERT_TRUE(QDir(libraryFolder()).removeRecursively());
    // A fresh open would have to make the folder and file again and would hold another connection;
    // the same pointer shows that the call returned early.
    EXPECT_NO_THROW(store->open());
    EXPECT_EQ(StoreProbe::connection(*store), first);
}

TEST_F(LibraryDatabaseTest, olderVersionsOpenAndGainMissingTables) {
    // Each file starts with the notes table alone, whatever version it claims, so the other tables
    // must come from the upgrade.
    for (int version = 0; version <= 4; ++version) {
        TempFolder other;
        const QString local =
            libraryAt(other, version, "CREATE TABLE notes (id TEXT PRIMARY KEY NOT NULL, payload TEXT NOT NULL)");
        LocalNotesStore library(local);
        library.open();
        RawDatabase raw(local + QStringLiteral("/notes.sqlite3"));
        EXPECT_EQ(raw.integer("PRAGMA user_version"), 5) << version;
        EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), 12);
    }
}

TEST_F(LibraryDatabaseTest, newerOrUnknownVersionIsRefusedUnchangedAndTheStoreStaysClosed) {
    // SQLite's user_version is a signed number, so -1 can be stored; it is refused like a version
    // above 5.
    for (const qint64 version : {6, 7, -1}) {
        TempFolder other;
        const QString local = libraryAt(other, version, "CREATE TABLE keep (x)");
        LocalNotesStore library(local);
        // The second attempt shows that a refusal keeps no connection. Had the first left one
        // cached, the second open would return it without an error.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto error = expectThrow<CloudError>([&] { library.open(); });
            EXPECT_EQ(error.message(), kNewer) << version;
            EXPECT_EQ(error.status(), 0);
        }
        RawDatabase raw(local + QStringLiteral("/notes.sqlite3"));
        EXPECT_EQ(raw.integer("PRAGMA user_version"), version);
        // The file still holds its single table, so the version is checked before any schema work.
        EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"), 1);
    }
}

TEST_F(LibraryDatabaseTest, aFailedSchemaStepLeavesTheLibraryAtItsVersionAndTheNextOpenRetries) {
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    {
        // The inner block closes this connection before the store opens the file.
        RawDatabase raw(databasePath());
        raw.exec("CREATE TABLE notes (id TEXT PRIMARY KEY NOT NULL, payload TEXT NOT NULL)");
        // An index by the name of a table of the step makes the step fail
        // after it has created the tables before that one.
        raw.exec("CREATE INDEX voice_talk_events ON notes(payload)");
        raw.exec("PRAGMA user_version=3");
    }
    EXPECT_EQ(expectThrow<CloudError>([&] { store->open(); }).message(), kStorage);
    {
        RawDatabase raw(databasePath());
        EXPECT_EQ(raw.integer("PRAGMA user_version"), 3);
        // Only the original table is left: those created before the failure were rolled back
        // together with the step, and the version stayed at 3.
        EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), 1);
        raw.exec("DROP INDEX voice_talk_events");
    }
    // The same store object retries after its failure, once the index in the way is gone.
    EXPECT_NO_THROW(store->open());
    EXPECT_EQ(scalar("PRAGMA user_version"), QStringLiteral("5"));
}

// A library kept in write-ahead mode, read-only to its owner, opened by the
// application's writer as that owner: SQLite opens such a file read-only,
// and reading it would make the log and shared memory beside it. Run as
// root, the writer drops to `nobody`, for whom the file's mode holds.
TEST_F(LibraryDatabaseTest, aLibraryItsOwnerMayNotWriteIsRefusedWithNothingMadeBesideIt) {
    TempFolder other;
    const QString local = libraryAt(other, 5, "CREATE TABLE keep (x)");
    const QString file = local + QStringLiteral("/notes.sqlite3");
    // The journal mode is recorded in the file and outlasts the connection. The temporary closes
    // at the end of this statement, and the last close removes the log and shared memory files,
    // which the next line relies on.
    RawDatabase(file).exec("PRAGMA journal_mode=WAL");
    ASSERT_EQ(QDir(local).entryList(QDir::Files), QStringList{QStringLiteral("notes.sqlite3")});
    // The writer runs from the folder, where any user may run it, with no
    // leak check of its own.
    const QString writer = other.file(QStringLiteral("writer"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STORE_CRASH_WRITER), writer));
    QStringList command{writer, local, QStringLiteral("--serve")};
    // Root may write whatever the mode says, so the refusal can be seen only from an ordinary
    // user.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) VELLORA_SKIP_MISSING("a user named nobody");
        // Folder and file both change hands, because the case is about the owner of a read-only
        // file, not about a stranger.
        for (const QString& path : {local, file})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        command = QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                              QStringLiteral("--clear-groups")}
                  + command;
        command.prepend(QStringLiteral("setpriv"));
    }
    // The other user must be able to pass through the temporary folder to reach the writer and the
    // library.
    ASSERT_EQ(::chmod(QFile::encodeName(other.path()).constData(), 0755), 0);
    // Set last, since preparing the file needed write access.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0400), 0);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.remove(QStringLiteral("LSAN_OPTIONS"));
    process.setProcessEnvironment(environment);
    // The argument list is passed by reference, so start sees it without the program name
    // whichever argument is evaluated first.
    process.start(command.takeFirst(), command);
    // Nothing to save: a writer that opens the library leaves at once.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30'000)) << process.errorString().toStdString();
    EXPECT_EQ(process.readAllStandardOutput().trimmed(),
              QByteArray("refused Cannot open local notes. Check this computer's storage permissions."))
        << process.readAllStandardError().toStdString();
    // The file is still alone: the refusal came before SQLite could make a log or shared memory
    // file beside it.
    EXPECT_EQ(QDir(local).entryList(QDir::Files), QStringList{QStringLiteral("notes.sqlite3")});
    EXPECT_EQ(modeOf(file), mode_t(0400)) << "a refused open changes nothing";
}

// The library folder left at mode 0500 by its owner, the file and its logs
// as a writer killed while saving left them: the writer, run as that owner,
// makes the folder private again before it reads, so its opening and first
// save succeed. Run as root, the writer drops to `nobody`.
TEST_F(LibraryDatabaseTest, aLibraryFolderItsOwnerMayNotWriteIsMadePrivateBeforeTheFirstRead) {
    TempFolder other;
    const QString local = other.file(QStringLiteral("Local"));
    const QString writer = other.file(QStringLiteral("writer"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STORE_CRASH_WRITER), writer));
    ASSERT_EQ(::chmod(QFile::encodeName(other.path()).constData(), 0755), 0);
    // Stays empty for an ordinary user, who already owns what the test creates; for root it holds
    // the setpriv prefix.
    QStringList owner;
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) VELLORA_SKIP_MISSING("a user named nobody");
        ASSERT_TRUE(QDir().mkpath(local));
        // Only the folder is handed over. The writer creates the database in it, so the file
        // belongs to the same user.
        ASSERT_EQ(::chown(QFile::encodeName(local).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        owner = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                            QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups")};
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.remove(QStringLiteral("LSAN_OPTIONS"));
    // An ASSERT inside the lambda leaves the lambda only, which is why its calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    const auto start = [&](QProcess& process, const QStringList& arguments) {
        QStringList command = owner + QStringList{writer, local} + arguments;
        process.setProcessEnvironment(environment);
        process.start(command.takeFirst(), command);
        ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
    };
    {
        QProcess saving;
        ASSERT_NO_FATAL_FAILURE(start(saving, {}));
        // One complete line means one acknowledged save, so by then the database and its log
        // exist.
        ASSERT_TRUE(waitUntil([&] { return saving.canReadLine(); }, std::chrono::seconds(30)));
        // The kill gives the writer no chance to close its connection, which would fold the log
        // into the database and remove it.
        saving.kill();
        ASSERT_TRUE(saving.waitForFinished());
    }
    ASSERT_TRUE(QFileInfo::exists(local + QStringLiteral("/notes.sqlite3-wal"))) << "the killed writer left its log";
    // Without write permission on the folder no file can be created in it, so the writer succeeds
    // only if it restores the mode first.
    ASSERT_EQ(::chmod(QFile::encodeName(local).constData(), 0500), 0);

    QProcess process;
    ASSERT_NO_FATAL_FAILURE(start(process, {QStringLiteral("--serve")}));
    process.write("typed\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30'000)) << process.errorString().toStdString();
    // The order matters: the open is reported before the save, and the typed line comes back as
    // part of the note's id.
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("open\nsaved local-typed\n"))
        << process.readAllStandardError().toStdString();
    EXPECT_EQ(modeOf(local), mode_t(0700));
}

// The prepare function receives the temporary root, not the library folder, and builds as much of
// a/Local below it as its case needs.
struct FileCase : test::NamedCase {
    std::function<void(const QString& folder)> prepare;
    const char* sentence;
};

class LibraryFileRefusalTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(LibraryFileRefusalTest, refusesTheOpen) {
    TempFolder temp;
    // The library sits two levels down, so that a row can replace either its folder or that
    // folder's parent with a link.
    const QString local = temp.file(QStringLiteral("a/Local"));
    GetParam().prepare(temp.path());
    LocalNotesStore library(local);
    const auto error = expectThrow<CloudError>([&] { library.open(); });
    EXPECT_EQ(error.message(), QString::fromUtf8(GetParam().sentence));
}

// The first two rows spoil a file and the last two a folder; each pair has its own sentence.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryFileRefusalTest,
    ::testing::Values(FileCase{"walCompanionIsAFolder",
                               [](const QString& root) { QDir().mkpath(root + QStringLiteral("/a/Local/notes.sqlite3-wal")); },
                               "The local library is not a regular file. Your existing files have been kept."},
                      FileCase{"databaseIsASymbolicLink",
                               [](const QString& root) {
                                   QDir().mkpath(root + QStringLiteral("/a/Local"));
                                   // The target is a real, regular file, so the refusal is due to
                                   // the link and not to a missing target. The temporary QFile
                                   // closes it at once.
                                   QFile(root + QStringLiteral("/target")).open(QIODevice::WriteOnly);
                                   QFile::link(root + QStringLiteral("/target"), root + QStringLiteral("/a/Local/notes.sqlite3"));
                               },
                               "The local library is not a regular file. Your existing files have been kept."},
                      FileCase{"parentFolderIsASymbolicLink",
                               [](const QString& root) {
                                   QDir().mkpath(root + QStringLiteral("/real"));
                                   // The link is the parent, and Local does not exist behind it
                                   // yet: the store has to notice the link before making folders
                                   // through it.
                                   QFile::link(root + QStringLiteral("/real"), root + QStringLiteral("/a"));
                               },
                               "Local storage contains a symbolic link. Choose a normal data folder location."},
                      FileCase{"libraryFolderIsASymbolicLink",
                               [](const QString& root) {
                                   QDir().mkpath(root + QStringLiteral("/real"));
                                   QDir().mkpath(root + QStringLiteral("/a"));
                                   QFile::link(root + QStringLiteral("/real"), root + QStringLiteral("/a/Local"));
                               },
                               "Local storage contains a symbolic link. Choose a normal data folder location."}),
    test::caseName);

// The data home is resolved once when the library folder is worked out, so links leading to it
// vanish from the path. Folders below it are checked as they stand.
TEST(LibraryLocation, aLinkAboveTheDataHomeIsNotRefusedButOneBelowIs) {
    TempFolder temp;
    ASSERT_TRUE(QDir().mkpath(temp.file(QStringLiteral("real/data"))));
    ASSERT_TRUE(QFile::link(temp.file(QStringLiteral("real")), temp.file(QStringLiteral("link"))));
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The variable names the folder through the link, while the expected path further down uses
    // the real one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(temp.file(QStringLiteral("link/data"))));
    {
        const QString folder = LocalNotesStore::directory(QStringLiteral("com.example.store"));
        EXPECT_EQ(folder, QFileInfo(temp.file(QStringLiteral("real/data"))).canonicalFilePath()
                              + QStringLiteral("/com.example.store/Local"));
        LocalNotesStore library(folder);
        // This open also creates com.example.store, which the next link points to.
        EXPECT_NO_THROW(library.open());

        // Inside the data home every folder is checked.
        ASSERT_TRUE(
            QFile::link(temp.file(QStringLiteral("real/data/com.example.store")), temp.file(QStringLiteral("real/data/linked"))));
        LocalNotesStore linked(temp.file(QStringLiteral("real/data/linked/Local")));
        EXPECT_THROW(linked.open(), CloudError);
    }
    // Restores the variable for later tests. If it was unset, this leaves it empty, which the XDG
    // rules treat the same way.
    qputenv("XDG_DATA_HOME", saved);
}

// Busy is no fault of the disk or its permissions: the sentence says who
// holds the library, and that the open can be tried again once it is free.
TEST_F(LibraryDatabaseTest, openSaysAnotherProgramUsesTheLibraryWhileItHoldsTheLock) {
    store->open();
    store->closeLibrary();
    RawDatabase other(databasePath());
    // BEGIN IMMEDIATE takes the write lock at once, without any change to the file. The library is
    // already at the current version, and the open still has to wait.
    other.exec("BEGIN IMMEDIATE");
    QElapsedTimer waited;
    waited.start();
    const auto error = expectThrow<CloudError>([&] { store->open(); });
    EXPECT_EQ(error.message(), QStringLiteral("Another program is using the local library. Try again when the library is free."));
    // It waited through the busy timeout before giving up.
    EXPECT_GE(waited.elapsed(), 1400);
    other.exec("ROLLBACK");
    // The failed open leaves the store usable: the same object succeeds once the lock is gone.
    EXPECT_NO_THROW(store->open());
}

TEST_F(LibraryDatabaseTest, aFailedCommitIsRolledBackAndTheNextChangeStillCommits) {
    store->create(notes::NoteInput(), QStringLiteral("a"));
    // A deferred foreign key is checked only by COMMIT: a note insert that
    // leaves a dangling child row makes the commit itself fail.
    exec("PRAGMA foreign_keys=ON");
    exec("CREATE TABLE parent (id TEXT PRIMARY KEY)");
    exec("CREATE TABLE child (parent TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
    // The trigger runs inside the transaction that inserts the note. No parent is called 'none',
    // so the insert itself succeeds and the violation appears at COMMIT.
    exec("CREATE TRIGGER dangle AFTER INSERT ON notes BEGIN INSERT INTO child VALUES ('none'); END");
    const auto error = expectThrow<CloudError>([&] { store->create(notes::NoteInput(), QStringLiteral("b")); });
    EXPECT_EQ(error.message(), kStorage);
    EXPECT_EQ(count("notes"), 1);
    // The trigger's row is gone as well, so the whole transaction was undone and not just the
    // note.
    EXPECT_EQ(count("child"), 0);

    exec("DROP TRIGGER dangle");
    // SQLite keeps a transaction open after a COMMIT that fails this way. Without the rollback,
    // this create could not begin its own.
    EXPECT_NO_THROW(store->create(notes::NoteInput(), QStringLiteral("c")));
    EXPECT_EQ(count("notes"), 2);
}

TEST_F(LibraryDatabaseTest, identitiesAreBoundedByBytesAndControlCharacters) {
    const QString invalid = QStringLiteral("A valid recording operation identity is required.");
    struct Row {
        QString value;
        bool accepted;
    };
    // The limit is 200 UTF-8 bytes. The euro sign takes three, so 66 of them plus "ab" make 200
    // and pass, while 67 make 201 and fail. The invisible joiner U+200D is refused like a tab or a
    // line break; ordinary spaces are allowed, even at the ends.
    const Row rows[] = {
        {QString(200, QLatin1Char('a')), true},
        {QString(201, QLatin1Char('a')), false},
        {QString(66, QChar(0x20AC)) + QStringLiteral("ab"), true},
        {QString(67, QChar(0x20AC)), false},
        {QString(), false},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a") + QChar(0x200D) + QStringLiteral("b"), false},
        {QStringLiteral(" spaced id "), true},
    };
    for (const Row& row : rows) {
        if (row.accepted) {
            EXPECT_NO_THROW(LocalNotesStore::voiceIdentifier(row.value)) << row.value.toStdString();
        } else {
            const auto error = expectThrow<VoiceJournalError>([&] { LocalNotesStore::voiceIdentifier(row.value); });
            EXPECT_EQ(error.description(), invalid);
        }
    }
}

TEST(LibraryRecords, hashAndTimestampHaveTheirFixedForms) {
    EXPECT_EQ(LocalNotesStore::hash(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The store's clock, written in UTC with milliseconds whatever its zone.
    const QDateTime instant(QDate(2026, 1, 31), QTime(11, 15, 2, 125), Qt::OffsetFromUTC, 7200);
    // The folder does not exist and need not: timestamp uses the clock alone. The given instant is
    // two hours ahead of UTC, so 11:15:02 is written as 09:15:02.
    LocalNotesStore clocked(QStringLiteral("/nonexistent"), [&] { return instant; });
    EXPECT_EQ(clocked.timestamp(), QStringLiteral("2026-01-31T09:15:02.125Z"));
    const QString now = LocalNotesStore(QStringLiteral("/nonexistent")).timestamp();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$")).match(now).hasMatch())
        << now.toStdString();
    // The JSON form is fixed down to the character: no spaces, and the slash escaped with a
    // backslash.
    EXPECT_EQ(LocalNotesStore::voiceJSON(QStringList{QStringLiteral("b/a"), QStringLiteral("c")}),
              QStringLiteral("[\"b\\/a\",\"c\"]"));
}

struct LongHashCase : NamedCase {
    QString text;
};

class LongTextHash : public ::testing::TestWithParam<LongHashCase> {};

// A long text is digested slice by slice; across each cut the digest is
// still the one of the whole text's UTF-8 (a lone surrogate as "?").
TEST_P(LongTextHash, isTheDigestOfTheWholeUtf8) {
    const QString& text = GetParam().text;
    // The expected value is computed in one go over the converted text, so any fault at a slice
    // border shows up as a different digest.
    EXPECT_EQ(LocalNotesStore::hash(text),
              QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

// One UTF-16 unit short of 65536, so the next unit is the last of the first slice.
const QString kSliceLess1 = QString(64 * 1024 - 1, QLatin1Char('a'));

// U+1F341 takes two UTF-16 units, D83C and DF41. The rows put the cut between the two, after a
// lone first half, and before a lone second half. The last row has 3 × 70,000 = 210,000 units and
// so crosses several borders; unit 131072 is 3 × 43,690 + 2, which lies inside a pair.
INSTANTIATE_TEST_SUITE_P(
    Cuts, LongTextHash,
    ::testing::Values(LongHashCase{{"pairAcrossTheCut"}, kSliceLess1 + QStringLiteral("\U0001F341 after")},
                      LongHashCase{{"loneHighBeforeTheCut"}, kSliceLess1 + QChar(0xD83C) + QStringLiteral("b")},
                      LongHashCase{{"loneLowAfterTheCut"}, kSliceLess1 + QStringLiteral("a") + QChar(0xDF41)},
                      LongHashCase{{"pairsThroughout"}, QStringLiteral("\u00e9\U0001F341").repeated(70'000)}),
    caseName);

} // namespace
} // namespace vellora::test
