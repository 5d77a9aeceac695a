#include "VelloraCloudIntegration/LoginKeychain.h"

#include "VelloraSupport/SerialQueue.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QMap>

#include <qt6keychain/keychain.h>

#include <functional>
#include <future>
#include <memory>

namespace vellora {
namespace {

using namespace std::chrono_literals;

constexpr int busLimitMs = 5000;
// A call's bus questions and its keyring job.
constexpr auto callLimit = 25s;

const QString secretsService = QStringLiteral("org.freedesktop.secrets");
const QString secretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString defaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");

qint32 statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return LoginKeychain::success;
    case QKeychain::EntryNotFound:
        return LoginKeychain::itemNotFound;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        break;
    }
    return LoginKeychain::otherFailureBase - static_cast<qint32>(error);
}

// Whether the collection new items go to is unlocked, asked over D-Bus so
// that the keyring never gets the chance to prompt for its password.
qint32 lockState() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return LoginKeychain::unavailable;
    QDBusMessage call = QDBusMessage::createMethodCall(secretsService, defaultCollection,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = bus.call(call, QDBus::Block, busLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return LoginKeychain::unavailable;
    const QVariant locked = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (!locked.isValid()) return LoginKeychain::unavailable;
    return locked.toBool() ? LoginKeychain::locked : LoginKeychain::success;
}

// The items of the service (of one account, when given) in every
// collection, split into those that can be read now and those behind a
// locked collection. Searching by attributes never asks the user anything;
// reading or deleting a locked item would make the keyring prompt.
struct Matches {
    qint32 status = LoginKeychain::success;
    QList<QDBusObjectPath> unlocked;
    QList<QDBusObjectPath> locked;
};

Matches search(const QString& service, const std::optional<QString>& account) {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    // The keyring stores our items with the service name as "server" and
    // the account name as "user".
    QMap<QString, QString> attributes{{QStringLiteral("server"), service}};
    if (account) attributes.insert(QStringLiteral("user"), *account);
    QDBusMessage call = QDBusMessage::createMethodCall(
        secretsService, secretsPath, QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(attributes);
    const QDBusMessage found = QDBusConnection::sessionBus().call(call, QDBus::Block, busLimitMs);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2) return {LoginKeychain::unavailable, {}, {}};
    return {LoginKeychain::success, qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0)),
            qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1))};
}

using Outcome = LoginKeychain::ReadResult;
using Promise = std::shared_ptr<std::promise<Outcome>>;

// Starts a keyring job on the worker thread; its end fulfils `promise` from
// that thread's event loop. The job deletes itself.
template <typename Job>
void start(Job* job, Promise promise) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* finished) {
        Outcome outcome{statusOf(finished->error()), std::nullopt};
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished); read && outcome.status == LoginKeychain::success)
            outcome.data = read->binaryData();
        promise->set_value(std::move(outcome));
    });
    job->start();
}

// Hands `work` to the worker and waits for the outcome it delivers, without
// running any event loop on this thread: nothing queued here runs meanwhile.
// `work` fulfils the promise once, at once or through a job it starts.
Outcome waitFor(SerialQueue& worker, std::function<void(Promise)> work) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> outcome = promise->get_future();
    worker.post([promise, work = std::move(work)] { work(promise); });
    if (outcome.wait_for(callLimit) != std::future_status::ready) return {LoginKeychain::unavailable, std::nullopt};
    return outcome.get();
}

// The one thread of the process that talks to the keyring: the keyring
// library queues its jobs in a process-wide executor that belongs to the
// thread that first used it. It ends with the application object, while
// its thread can still be told to quit.
SerialQueue& keychainWorker() {
    static SerialQueue* worker = [] {
        qAddPostRoutine([] { delete worker; });
        return new SerialQueue(QStringLiteral("LoginKeychain"));
    }();
    return *worker;
}

void deliver(const Promise& promise, qint32 status) { promise->set_value({status, std::nullopt}); }

// Deletes every item of the service over D-Bus, refusing (never running) a
// prompt.
qint32 removeEveryItem(const QString& service) {
    if (const qint32 state = lockState(); state != LoginKeychain::success) return state;
    const Matches matches = search(service, std::nullopt);
    if (matches.status != LoginKeychain::success) return matches.status;
    if (!matches.locked.isEmpty()) return LoginKeychain::locked;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const QDBusObjectPath& item : matches.unlocked) {
        const QDBusMessage removal = QDBusMessage::createMethodCall(
            secretsService, item.path(), QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Delete"));
        const QDBusMessage removed = bus.call(removal, QDBus::Block, busLimitMs);
        if (removed.type() != QDBusMessage::ReplyMessage || removed.arguments().isEmpty()) return LoginKeychain::unavailable;
        // A prompt would ask the user; it is never run.
        if (qdbus_cast<QDBusObjectPath>(removed.arguments().constFirst()).path() != QLatin1String("/"))
            return LoginKeychain::locked;
    }
    return LoginKeychain::success;
}

} // namespace

LoginKeychain::LoginKeychain(QString service) : m_service(std::move(service)), m_worker(&keychainWorker()) {}

LoginKeychain::ReadResult LoginKeychain::read(const QString& account) const {
    return waitFor(*m_worker, [service = m_service, account](Promise promise) {
        if (const qint32 state = lockState(); state != success) return deliver(promise, state);
        // The keyring reads an unlocked copy without asking; with only a
        // locked one it would prompt to unlock its collection.
        const Matches matches = search(service, account);
        if (matches.status != success) return deliver(promise, matches.status);
        if (matches.unlocked.isEmpty()) return deliver(promise, matches.locked.isEmpty() ? itemNotFound : locked);
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        start(job, promise);
    });
}

qint32 LoginKeychain::write(const QString& account, const QByteArray& data) const {
    return waitFor(*m_worker,
                   [service = m_service, account, data](Promise promise) {
                       if (const qint32 state = lockState(); state != success) return deliver(promise, state);
                       auto* job = new QKeychain::WritePasswordJob(service);
                       job->setKey(account);
                       job->setBinaryData(data);
                       start(job, promise);
                   })
        .status;
}

qint32 LoginKeychain::remove(const QString& account) const {
    return waitFor(*m_worker,
                   [service = m_service, account](Promise promise) {
                       if (const qint32 state = lockState(); state != success) return deliver(promise, state);
                       // A copy behind a locked collection could only go after a prompt.
                       const Matches matches = search(service, account);
                       if (matches.status != success) return deliver(promise, matches.status);
                       if (!matches.locked.isEmpty()) return deliver(promise, locked);
                       if (matches.unlocked.isEmpty()) return deliver(promise, itemNotFound);
                       auto* job = new QKeychain::DeletePasswordJob(service);
                       job->setKey(account);
                       start(job, promise);
                   })
        .status;
}

qint32 LoginKeychain::removeAll() const {
    return waitFor(*m_worker, [service = m_service](Promise promise) { deliver(promise, removeEveryItem(service)); }).status;
}

} // namespace vellora
