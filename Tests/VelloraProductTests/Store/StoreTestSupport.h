#pragma once

#include "TestSupport.h"
#include "StoreProbe.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/SqliteStatement.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace vellora::test {

// A store over a fresh library folder ("Local" inside a temporary folder),
// whose clock runs `clockAhead` in front of the system clock.
class StoreTest : public ::testing::Test {
public:
    StoreTest()
        : store(std::make_unique<LocalNotesStore>(folder.file(QStringLiteral("Local")),
                                                  [this] { return QDateTime::currentDateTimeUtc().addMSecs(clockAhead); })) {}

    QString libraryFolder() const { return folder.file(QStringLiteral("Local")); }
    QString databasePath() const { return libraryFolder() + QStringLiteral("/notes.sqlite3"); }

    // One value of the first row of `sql` on the store's own connection.
    QString scalar(const char* sql, const QStringList& binds = {}) {
        store::SqliteStatement row(StoreProbe::connection(*store), sql, binds);
        if (!row.step()) return {};
        return row.text(0).value_or(QString());
    }
    qint64 count(const char* table) {
        const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table;
        return scalar(sql.constData()).toLongLong();
    }
    void exec(const char* sql) { store::execute(StoreProbe::connection(*store), sql); }

    TempFolder folder;
    qint64 clockAhead = 0; // milliseconds
    std::unique_ptr<LocalNotesStore> store;
};

// Runs `body`, expecting it to throw E; returns the error for inspection.
template <typename E, typename F>
E expectThrow(F&& body) {
    try {
        body();
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "threw another error: " << other.what();
        throw;
    }
    ADD_FAILURE() << "did not throw";
    throw std::runtime_error("did not throw");
}

inline QString messageOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace vellora::test
