#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <sqlite3.h>

namespace vellora::test {

// The library file as another program writing to it holds it: a second
// connection that takes the write lock, and the turns of the main thread's
// event loop counted from then. With a release turn, the lock is let go at
// that turn (after `atRelease` runs); twenty turns of 5 ms stay far within
// the library's busy time-out of 1.5 s, which a main thread waiting on the
// lock would spend without a single turn.
class HeldLibrary {
public:
    explicit HeldLibrary(const QString& libraryFolder) {
        const QByteArray path = QFile::encodeName(libraryFolder + QStringLiteral("/notes.sqlite3"));
        m_open = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        // A write of the program under test that is just committing does not
        // make `hold` fail: it waits for it, as another program would.
        if (m_open) sqlite3_busy_timeout(m_db, 1'500);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            if (++m_turns != m_releaseAt) return;
            if (m_atRelease) m_atRelease();
            release();
        });
    }
    ~HeldLibrary() {
        m_tick.stop();
        release();
        sqlite3_close_v2(m_db);
    }
    HeldLibrary(const HeldLibrary&) = delete;
    HeldLibrary& operator=(const HeldLibrary&) = delete;

    // Takes the write lock and counts turns from now; none as the release
    // turn keeps the lock until `release`. False when the lock was not taken.
    bool hold(int releaseAt = 0, std::function<void()> atRelease = {}) {
        m_releaseAt = releaseAt;
        m_atRelease = std::move(atRelease);
        m_held = m_open && sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        m_turns = 0;
        m_tick.start(5);
        return m_held;
    }
    void release() {
        if (m_held) sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_held = false;
    }

    bool held() const { return m_held; }
    int turns() const { return m_turns; }

private:
    sqlite3* m_db = nullptr;
    bool m_open = false;
    bool m_held = false;
    int m_turns = 0;
    int m_releaseAt = 0;
    std::function<void()> m_atRelease;
    QTimer m_tick;
};

} // namespace vellora::test
