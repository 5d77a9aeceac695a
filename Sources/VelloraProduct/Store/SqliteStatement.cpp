/*
 * Wraps one prepared SQLite statement from preparing to finalizing and turns unexpected result
 * codes into exceptions. A statement is prepared and bound in the constructor, then stepped, and
 * its columns are to be read only while step() last returned true. Codes go through
 * throwStorageFailure(), which separates a busy library from other failures; both errors are
 * CloudErrors, so a handler for that type takes either.
 */
#include "VelloraProduct/Store/SqliteStatement.h"

#include "VelloraSupport/CloudError.h"

#include <sqlite3.h>

namespace vellora::store {

StorageFailure::StorageFailure(int result) : CloudError(sentence()), m_result(result) {}
StorageFailure::~StorageFailure() = default;

QString StorageFailure::sentence() {
    return QStringLiteral("Could not read or save local notes. Your existing library has been kept. "
                          "Check free disk space and file permissions, then retry.");
}

void throwStorageFailure() { throw StorageFailure(SQLITE_MISMATCH); }

void throwStorageFailure(int result) {
    // Busy or locked: another connection held the library past the busy
    // time-out. Disk and permissions are fine, and nothing was written.
    const int primary = result & 0xff;
    // Extended codes keep the primary code in their low byte, so SQLITE_BUSY_SNAPSHOT, 517, masks
    // to 5, which is SQLITE_BUSY.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw LibraryBusyError();
    throw StorageFailure(result);
}

LibraryBusyError::LibraryBusyError() : CloudError(sentence()) {}
LibraryBusyError::~LibraryBusyError() = default;

QString LibraryBusyError::sentence() {
    return QStringLiteral("Another program is using the local library. Try again when the library is free.");
}

QString LibraryBusyError::draftKeptSentence() {
    return QStringLiteral("Another program is using the local library. Your edit is kept; try again when the library is free.");
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql, const QStringList& binds) {
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    // SQL holding only blanks or a comment prepares to a null statement with SQLITE_OK, hence the
    // second test.
    if (prepared != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        throwStorageFailure(prepared);
    }
    m_statement = statement;
    // SQLite numbers parameters from 1, while it numbers result columns from 0.
    int index = 1;
    for (const QString& value : binds) {
        const QByteArray bytes = value.toUtf8();
        const int bound = sqlite3_bind_text(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        // A constructor that throws gets no destructor call, so the statement is finalized here.
        if (bound != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            throwStorageFailure(bound);
        }
        ++index;
    }
}

void SqliteStatement::bindUtf8(int index, QByteArrayView text) {
    // SQLITE_STATIC: a note's row is its encoder's buffer, which the caller
    // keeps past the step; a transient bind would copy all of it again.
    const int bound =
        sqlite3_bind_text64(m_statement, index, text.data(), sqlite3_uint64(text.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (bound != SQLITE_OK) throwStorageFailure(bound);
}

SqliteStatement::~SqliteStatement() {
    if (m_statement) sqlite3_finalize(m_statement);
}

// The source gives up its pointer, so only one of the two destructors finalizes the statement.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : m_statement(other.m_statement) {
    other.m_statement = nullptr;
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throwStorageFailure(result);
}

void SqliteStatement::run() {
    const int result = sqlite3_step(m_statement);
    // A row also counts as a failure here, so a statement that returns rows has to go through
    // step().
    if (result != SQLITE_DONE) throwStorageFailure(result);
}

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

std::optional<QString> SqliteStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (data == nullptr) return std::nullopt;
    // Asked after sqlite3_column_text(), whose conversion to UTF-8 settles the byte count.
    const int size = sqlite3_column_bytes(m_statement, column);
    return QString::fromUtf8(data, size);
}

QString SqliteStatement::requireText(int column) const {
    auto value = text(column);
    if (!value) throwStorageFailure();
    return *value;
}

QByteArray SqliteStatement::requireBytes(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // An empty text still has a pointer, so it passes and gives an empty array; a NULL column does
    // not.
    if (data == nullptr) throwStorageFailure();
    return QByteArray::fromRawData(data, sqlite3_column_bytes(m_statement, column));
}

// SQLite gives 0 for a NULL column; where the difference matters, ask isNull() first.
qint64 SqliteStatement::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

void execute(sqlite3* db, const char* sql) {
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) throwStorageFailure(result);
}

} // namespace vellora::store
