#include "VelloraCloudIntegration/LoginKeychain.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMap>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace vellora {
namespace {

using namespace std::chrono_literals;

constexpr auto jobLimit = 10s;
constexpr int busLimitMs = 5000;

const QString secretsService = QStringLiteral("org.freedesktop.secrets");
const QString secretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString defaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");

qint32 statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError: return LoginKeychain::success;
    case QKeychain::EntryNotFound: return LoginKeychain::itemNotFound;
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
    QDBusMessage call = QDBusMessage::createMethodCall(secretsService, secretsPath,
                                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(attributes);
    const QDBusMessage found = QDBusConnection::sessionBus().call(call, QDBus::Block, busLimitMs);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2) return {LoginKeychain::unavailable, {}, {}};
    return {LoginKeychain::success, qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0)),
            qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1))};
}

struct JobResult {
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QByteArray data;
};

// Runs a keyring job to its end on this thread. The job deletes itself, so
// a job that overruns the limit may finish later without harm.
template <typename Job>
std::shared_ptr<JobResult> run(Job* job) {
    auto result = std::make_shared<JobResult>();
    QEventLoop loop;
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [result, &loop](QKeychain::Job* finished) {
        result->done = true;
        result->error = finished->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) result->data = read->binaryData();
        loop.quit();
    });
    QTimer::singleShot(jobLimit, &loop, &QEventLoop::quit);
    job->start();
    if (!result->done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

qint32 finishedStatus(const JobResult& result) {
    return result.done ? statusOf(result.error) : LoginKeychain::unavailable;
}

} // namespace

LoginKeychain::LoginKeychain(QString service) : m_service(std::move(service)) {}

LoginKeychain::ReadResult LoginKeychain::read(const QString& account) const {
    if (const qint32 state = lockState(); state != success) return {state, std::nullopt};
    // The keyring reads an unlocked copy without asking; with only a locked
    // one it would prompt to unlock its collection.
    const Matches matches = search(m_service, account);
    if (matches.status != success) return {matches.status, std::nullopt};
    if (matches.unlocked.isEmpty()) return {matches.locked.isEmpty() ? itemNotFound : locked, std::nullopt};
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(account);
    const auto result = run(job);
    const qint32 status = finishedStatus(*result);
    if (status != success) return {status, std::nullopt};
    return {status, result->data};
}

qint32 LoginKeychain::write(const QString& account, const QByteArray& data) const {
    if (const qint32 state = lockState(); state != success) return state;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(account);
    job->setBinaryData(data);
    return finishedStatus(*run(job));
}

qint32 LoginKeychain::remove(const QString& account) const {
    if (const qint32 state = lockState(); state != success) return state;
    // A copy behind a locked collection could only go after a prompt.
    const Matches matches = search(m_service, account);
    if (matches.status != success) return matches.status;
    if (!matches.locked.isEmpty()) return locked;
    if (matches.unlocked.isEmpty()) return itemNotFound;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(account);
    return finishedStatus(*run(job));
}

qint32 LoginKeychain::removeAll() const {
    if (const qint32 state = lockState(); state != success) return state;
    const Matches matches = search(m_service, std::nullopt);
    if (matches.status != success) return matches.status;
    if (!matches.locked.isEmpty()) return locked;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const QDBusObjectPath& item : matches.unlocked) {
        const QDBusMessage removal = QDBusMessage::createMethodCall(secretsService, item.path(),
                                                                    QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Delete"));
        const QDBusMessage removed = bus.call(removal, QDBus::Block, busLimitMs);
        if (removed.type() != QDBusMessage::ReplyMessage || removed.arguments().isEmpty()) return unavailable;
        // A prompt would ask the user; it is never run.
        if (qdbus_cast<QDBusObjectPath>(removed.arguments().constFirst()).path() != QLatin1String("/")) return locked;
    }
    return success;
}

} // namespace vellora
