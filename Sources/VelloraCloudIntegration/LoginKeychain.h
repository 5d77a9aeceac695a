#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace vellora {

class SerialQueue;

// The items of one service name in the user's login keyring (the desktop's
// Secret Service), one per account name. Every call is synchronous and never
// asks the user anything: a locked default collection, or an item that only
// a locked collection holds, is reported as `locked` before any item is
// touched, so no unlock prompt can appear. The keyring and Secret Service
// work runs on a worker thread of its own; the caller waits for it without
// running any event loop, so nothing queued on its thread runs meanwhile.
// Every instance shares the one keyring thread of the process.
class LoginKeychain {
public:
    // Statuses: 0 success, `itemNotFound` when no item matches, `locked` when
    // the keyring is locked, `unavailable` when no Secret Service answers;
    // any other failure of the keyring is `otherFailureBase` minus its code.
    static constexpr qint32 success = 0;
    static constexpr qint32 itemNotFound = -25300;
    static constexpr qint32 locked = -25308;
    static constexpr qint32 unavailable = -25291;
    static constexpr qint32 otherFailureBase = -26000;

    explicit LoginKeychain(QString service);

    struct ReadResult {
        qint32 status = success;
        std::optional<QByteArray> data;
    };
    ReadResult read(const QString& account) const;
    // Creates the item or replaces its data.
    qint32 write(const QString& account, const QByteArray& data) const;
    qint32 remove(const QString& account) const;
    // Removes every item of the service, whatever its account name.
    qint32 removeAll() const;

    const QString& service() const noexcept { return m_service; }

private:
    QString m_service;
    SerialQueue* m_worker;
};

} // namespace vellora
