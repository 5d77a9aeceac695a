#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <sqlite3.h>

namespace vellora::test {

// The note's record as another program reads it from the library file:
// through a read-only connection of its own, waiting out a write that is
// committing. Empty when the file holds no such note.
inline QJsonObject storedNote(const QString& libraryFolder, const QString& id) {
    sqlite3* db = nullptr;
    QJsonObject payload;
    const QByteArray path = QFile::encodeName(libraryFolder + QStringLiteral("/notes.sqlite3"));
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* row = nullptr;
        const QByteArray key = id.toUtf8();
        if (sqlite3_prepare_v2(db, "SELECT payload FROM notes WHERE id = ?1", -1, &row, nullptr) == SQLITE_OK
            && sqlite3_bind_text(row, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(row) == SQLITE_ROW)
            payload = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)))).object();
        sqlite3_finalize(row);
    }
    sqlite3_close_v2(db);
    return payload;
}

// Another program rewrites one member of the note's record in the library
// file, as `sqlite3` would, leaving its revision as it was. True when a row
// was changed.
inline bool rewriteStoredNote(const QString& libraryFolder, const QString& id, const QString& member, const QString& value) {
    sqlite3* db = nullptr;
    bool changed = false;
    const QByteArray path = QFile::encodeName(libraryFolder + QStringLiteral("/notes.sqlite3"));
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* row = nullptr;
        const QByteArray key = id.toUtf8(), where = QStringLiteral("$.").append(member).toUtf8(), text = value.toUtf8();
        if (sqlite3_prepare_v2(db, "UPDATE notes SET payload = json_set(payload, ?2, ?3) WHERE id = ?1", -1, &row, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(row, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_bind_text(row, 2, where.constData(), int(where.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_bind_text(row, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(row) == SQLITE_DONE)
            changed = sqlite3_changes(db) == 1;
        sqlite3_finalize(row);
    }
    sqlite3_close_v2(db);
    return changed;
}

} // namespace vellora::test
