/*
 * Keeps one signed-in account across runs by pairing a keychain item, which holds the session
 * JSON, with a user defaults key that names the account. restore() goes from the key to the item
 * and then to the token in memory; save() writes item, key and token in that order, and clear()
 * removes them in the same order. Keychain failures that throw do so before the key or the token
 * changes, so a failed save() or clear() leaves both as they were.
 */
#include "VelloraCloudIntegration/SessionVault.h"

#include "VelloraCloudIntegration/BearerToken.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraSupport/RecordJson.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace vellora {
namespace {

const DiagnosticLog& authLog() {
    static const DiagnosticLog log{DiagnosticCategory::auth};
    return log;
}

} // namespace

// m_keychain is built from m_service, which the class declares earlier and so has already
// initialised; the order of the members matters here.
SessionVault::SessionVault(const ServiceConfiguration& configuration, std::shared_ptr<UserDefaults> defaults)
    : m_service(serviceName(configuration)), m_defaults(std::move(defaults)), m_keychain(m_service) {}

QString SessionVault::serviceName(const ServiceConfiguration& configuration) {
    // The name follows the exact encoded text of the base: one that differs by a trailing slash
    // hashes to another name, and a session saved under the first is not found under the second.
    const QByteArray base = configuration.apiBase().toString(QUrl::FullyEncoded).toUtf8();
    return configuration.bundleID() + QStringLiteral(".session.")
           + QString::fromLatin1(QCryptographicHash::hash(base, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> SessionVault::credential() const {
    // The token is copied out under the lock, so a reader on another thread cannot catch it half
    // replaced.
    std::lock_guard guard(m_lock);
    return m_token;
}

void SessionVault::setToken(std::optional<QString> token) {
    std::lock_guard guard(m_lock);
    m_token = std::move(token);
}

std::optional<QString> SessionVault::savedAccount() const {
    const QVariant value = m_defaults->value(accountKey());
    // The type is tested and nothing is converted, so a stored number 42 does not turn into the
    // account "42" but reads as no account.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

std::optional<AccountSession> SessionVault::restore() {
    const auto account = savedAccount();
    if (!account) return std::nullopt;

    const auto item = m_keychain.read(*account);
    // A missing item means signed out, not failed. The account key stays, so mayHoldSession() goes
    // on answering true.
    if (item.status == LoginKeychain::itemNotFound) {
        authLog().info("Saved session: none in the Keychain");
        return std::nullopt;
    }
    // Success without data is treated as a failure too, because the parsing below dereferences
    // item.data.
    if (item.status != LoginKeychain::success || !item.data) {
        authLog().error("Saved session could not be read: Keychain status=", Public(item.status));
        throw CloudError(QStringLiteral("Unlock your login keyring to restore your account."));
    }

    std::optional<AccountSession> session;
    try {
        session = AccountSession::fromJson(record::parse(*item.data));
    } catch (const std::exception&) {
        throw CloudError(QStringLiteral("The saved session could not be read. Sign in again."));
    }
    // The session must belong to the account it was looked up under; otherwise the token of one
    // user would be used under the name of another.
    if (session->user.id != *account || !session->isConsistent())
        throw CloudError(QStringLiteral("The saved account is inconsistent. Sign in again."));
    // A token that cannot be sent is as good as unreadable.
    if (!isSendableBearerToken(session->token))
        throw CloudError(QStringLiteral("The saved session could not be read. Sign in again."));

    // Set only after every check has passed, so a refused session leaves the token in memory
    // unchanged.
    setToken(session->token);
    authLog().info("Saved session restored from the Keychain");
    return session;
}

void SessionVault::save(const AccountSession& session) {
    // Both refusals come before the first write, so the item, the key and the token of an earlier
    // session survive them.
    if (!session.isConsistent()) throw CloudError(QStringLiteral("The service returned an inconsistent account."));
    if (!isSendableBearerToken(session.token))
        throw CloudError(QStringLiteral("Vellora could not store your account in the login keyring: the service sent a "
                                        "session token that cannot be used. Sign in again."));
    const QByteArray data = QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact);

    // Read before the key is overwritten below; afterwards the name of the replaced account would
    // be lost and its item could not be removed by name.
    const auto replaced = savedAccount();
    const qint32 status = m_keychain.write(session.user.id, data);
    if (status != LoginKeychain::success) {
        authLog().error("Session could not be saved: Keychain status=", Public(status));
        throw CloudError(QStringLiteral("Unlock your login keyring to save your session."));
    }
    authLog().notice("Session saved to the Keychain");
    m_defaults->setValue(accountKey(), session.user.id);
    // The key must name the new item even if the process ends right now.
    m_defaults->sync();
    setToken(session.token);

    // The account replaced keeps no token behind; the new item is already
    // written, so a failure here only leaves the old one for clear().
    if (replaced && *replaced != session.user.id) {
        const qint32 removal = m_keychain.remove(*replaced);
        if (removal != LoginKeychain::success && removal != LoginKeychain::itemNotFound)
            authLog().error("Session could not be removed: Keychain status=", Public(removal));
    }
}

void SessionVault::clear() {
    if (const auto account = savedAccount()) {
        qint32 status = m_keychain.remove(*account);
        // itemNotFound counts as done, since the item is gone either way. Any other failure skips
        // removeAll() and is the status reported below.
        if (status == LoginKeychain::success || status == LoginKeychain::itemNotFound) status = m_keychain.removeAll();
        if (status != LoginKeychain::success && status != LoginKeychain::itemNotFound) {
            authLog().error("Session could not be removed: Keychain status=", Public(status));
            throw CloudError(QStringLiteral("Unlock your login keyring to remove this session."));
        }
        authLog().notice("Session removed from the Keychain");
    } else {
        // Nothing is named, but an item left by an earlier account must not
        // outlive a sign-out. A locked keyring is left alone here.
        const qint32 status = m_keychain.removeAll();
        if (status != LoginKeychain::success) authLog().error("Session could not be removed: Keychain status=", Public(status));
    }
    // Also reached when no account was named and removeAll() failed: that branch logs and does not
    // throw, so the local sign-out still completes.
    m_defaults->remove(accountKey());
    m_defaults->sync();
    setToken(std::nullopt);
}

} // namespace vellora
