#pragma once

#include "VelloraDiagnostics/DiagnosticMessage.h"
#include "VelloraSupport/CloudError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace vellora::store {

// One prepared statement, finalized when it goes out of scope, so every path
// out of a store operation (return or throw) releases it. Only text is ever
// bound: the constructor's texts copied by SQLite at once, bindUtf8()'s bytes
// without a copy. Every unexpected SQLite result throws the store's storage
// failure (a CloudError). Main thread only, like the store.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql, const QStringList& binds = {});
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;

    // Binds UTF-8 text to parameter `index` (from 1) without copying it: the
    // bytes must stay unchanged until the statement is finalized.
    void bindUtf8(int index, QByteArrayView text);

    // True for a row, false at the end of the rows; anything else throws.
    bool step();
    // For writes: the single step must end the statement.
    void run();

    bool isNull(int column) const;
    // The column as UTF-8 text (invalid bytes become U+FFFD); none for NULL.
    std::optional<QString> text(int column) const;
    // Like text(), but a NULL is the storage failure.
    QString requireText(int column) const;
    // The column's UTF-8 bytes without a copy, valid until the next step;
    // a NULL is the storage failure.
    QByteArray requireBytes(int column) const;
    qint64 integer(int column) const;

    sqlite3_stmt* handle() const noexcept { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Runs SQL whose result rows are not needed (pragmas, schema, BEGIN/COMMIT).
void execute(sqlite3* db, const char* sql);

// The store's one error for every unexpected SQLite result: the storage
// sentence for the user, and in log lines the result (extended) that SQLite
// gave, under the domain "sqlite".
class StorageFailure : public CloudError, public DiagnosticErrorIdentity {
public:
    explicit StorageFailure(int result);
    ~StorageFailure() override;
    static QString sentence();
    int result() const noexcept { return m_result; }
    QString errorDomain() const override { return QStringLiteral("sqlite"); }
    long long errorCode() const override { return m_result; }

private:
    int m_result;
};

// The same where SQLite reported no failure but gave what the library
// cannot hold (a missing row, a null text): SQLITE_MISMATCH.
[[noreturn]] void throwStorageFailure();
// The same for the SQLite result `result`, except that a busy or locked
// library (another program holds it) throws LibraryBusyError.
[[noreturn]] void throwStorageFailure(int result);

// Another connection held the library past the busy time-out: nothing was
// written, and the same request can run again once the library is free.
// Its sentence claims no kept edit; a save whose draft stays in the editor
// says so with `draftKeptSentence`.
class LibraryBusyError : public CloudError {
public:
    LibraryBusyError();
    ~LibraryBusyError() override;
    static QString sentence();
    static QString draftKeptSentence();
};

} // namespace vellora::store
