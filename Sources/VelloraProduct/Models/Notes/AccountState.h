#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraProduct/Models/Notes/AccountCheckRetry.h"
#include "VelloraSupport/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <map>
#include <optional>

namespace vellora {

// The account the library belongs to: the library mode, the session and its
// confirmation, the sign-in and sign-out notices, the billing status shown,
// and the account generation that every asynchronous account or library
// operation copies before it suspends. It runs the saved account's check
// (one at a time, retried after a passing failure), holds a sign-out asked
// for while the account is restored, and renews and ends service sessions.
// Setters emit only on change; its signals are the account's changes, which
// the views read through the notes model's `account`. Main thread only.
class AccountState final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the notes model")
    Q_PROPERTY(bool isLocal READ isLocal NOTIFY isLocalChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(bool sessionConfirmed READ sessionConfirmed NOTIFY sessionConfirmedChanged)
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY needsSignInChanged)
    Q_PROPERTY(bool accountCheckFailed READ accountCheckFailed NOTIFY accountCheckFailedChanged)
    Q_PROPERTY(QString signOutNotice READ signOutNoticeText NOTIFY signOutNoticeChanged)
    Q_PROPERTY(bool accountUnconfirmed READ accountUnconfirmed NOTIFY stateChanged)
    Q_PROPERTY(bool showsSignIn READ showsSignIn NOTIFY stateChanged)

public:
    // How a check of the saved account ended: done (confirmed, or withdrawn
    // because the keyring no longer holds it), failed with `error`, or stale
    // (the account changed meanwhile).
    struct CheckOutcome {
        enum class Kind { failed, done, stale };
        Kind kind = Kind::done;
        std::exception_ptr error;
        // Failed because the service refused the account.
        bool refused() const { return kind == Kind::failed && isRefusal(error); }
    };
    // What a check does beyond this account: confirms the saved account for
    // `generation` with the service and shows it with its library (true when
    // confirmed or withdrawn, false when the account changed meanwhile;
    // throws the failure); and drops the unconfirmed account with the
    // sentence of a retried check the service refused.
    struct CheckSteps {
        std::function<QCoro::Task<bool>(QUuid generation)> confirm;
        std::function<void(const std::exception&)> refused;
    };

    AccountState(ProductService service, AccountCheckRetry retry, bool isLocal, CheckSteps check);

    bool isLocal() const noexcept { return m_isLocal; }
    void setIsLocal(bool value);
    const std::optional<AccountSession>& session() const noexcept { return m_session; }
    void setSession(std::optional<AccountSession> value);
    bool hasSession() const noexcept { return m_session.has_value(); }
    bool sessionConfirmed() const noexcept { return m_sessionConfirmed; }
    void setSessionConfirmed(bool value);
    bool needsSignIn() const noexcept { return m_needsSignIn; }
    void setNeedsSignIn(bool value);
    bool accountCheckFailed() const noexcept { return m_accountCheckFailed; }
    void setAccountCheckFailed(bool value);
    const std::optional<QString>& signOutNotice() const noexcept { return m_signOutNotice; }
    QString signOutNoticeText() const { return m_signOutNotice.value_or(QString()); }
    void setSignOutNotice(std::optional<QString> value);
    const std::optional<BillingStatus>& billing() const noexcept { return m_billing; }
    void setBilling(std::optional<BillingStatus> value);
    // The region the shown billing prices were asked for.
    const std::optional<QString>& billingRegion() const noexcept { return m_billingRegion; }
    void setBillingRegion(std::optional<QString> value) { m_billingRegion = std::move(value); }

    // The cloud library with a session the service has confirmed: the one
    // state in which cloud requests are made.
    bool cloudReady() const noexcept { return !m_isLocal && m_session && m_sessionConfirmed; }
    // A saved cloud session shown before the service confirmed it.
    bool accountUnconfirmed() const noexcept { return !m_isLocal && m_session && !m_sessionConfirmed; }
    bool showsSignIn() const noexcept { return !m_isLocal && !m_session; }
    // The plan of the loaded billing status, else the session's tenant's.
    std::optional<QString> billingPlan() const;

    // Changes with every change of account or library; work that copied it
    // before suspending publishes nothing when it differs afterwards.
    const QUuid& generation() const noexcept { return m_generation; }
    void renewGeneration() { m_generation = QUuid::createUuid(); }
    bool staleFor(const QUuid& generation) const { return m_generation != generation || m_isLocal; }

    const AccountCheckRetry& retry() const noexcept { return m_retry; }

    // True for a CloudError of status 401 or 403: the service refused the
    // account, and trying again does not change that.
    // The statuses with which the service refuses the account (401, 403).
    static bool isRefusedStatus(qint64 status) { return status == 401 || status == 403; }
    static bool isRefusal(const std::exception& error);
    static bool isRefusal(const std::exception_ptr& error);

    // ---- The saved account's check ---------------------------------------------
    // One check for all who ask while it runs for the same generation; stale
    // when the generation changed by its end.
    QCoro::Task<CheckOutcome> check();
    // Checks again after each of retry().delays while the account stays
    // unconfirmed, until the service confirms or refuses it; nothing when
    // the retries run already or none are set.
    void retryCheckLater();
    void stopRetries() { m_retryRun.reset(); }
    // Whether the saved account's restore runs; a sign-out asked for
    // meanwhile is held.
    bool restoring() const noexcept { return m_restoring; }
    void setRestoring(bool value) { m_restoring = value; }
    // A sign-out asked for while the saved account is being restored: held
    // for the current session's user and generation until the restore ends.
    void holdSignOut();
    void dropHeldSignOut() { m_heldSignOut.reset(); }
    // The user of the held sign-out when it is still the current account's.
    std::optional<QString> heldSignOutUser() const;
    // Drops the held sign-out: true when it was the current account's, which
    // is then to be signed out.
    bool takeHeldSignOut();

    // ---- Renewal and end of service sessions ----------------------------------
    // Renews the session once for all callers that ask with the same token;
    // none when the keyring no longer holds that token (the renewed session
    // is then ended). Throws the service's or the keyring's error.
    QCoro::Task<std::optional<AccountSession>> renewal(AccountSession session);
    // The renewal running for `token`, if any.
    std::optional<SharedTask<std::optional<AccountSession>>> runningRenewal(const QString& token) const;
    // True when the keyring now holds another session than `token`, once
    // a renewal of it has ended.
    QCoro::Task<bool> replaced(QString token);
    // Ends the session on the service; nobody waits for the answer.
    void revoke(const AccountSession& session);
    // Ends a service session from a detached task: true when the service
    // ended it or no longer knew it (401).
    static QCoro::Task<bool> endSession(QString token, ProductService service);

Q_SIGNALS:
    void isLocalChanged();
    void sessionChanged();
    void sessionConfirmedChanged();
    void needsSignInChanged();
    void accountCheckFailedChanged();
    void signOutNoticeChanged();
    void billingChanged();
    // Any of isLocal, session and sessionConfirmed changed; told ahead of
    // that change's other listeners.
    void stateChanged();

private:
    struct RunningCheck {
        QUuid generation;
        SharedTask<CheckOutcome> task;
    };
    struct HeldSignOut {
        QUuid generation;
        QString user;
    };

    QCoro::Task<std::optional<AccountSession>> keep(AccountSession renewed, QString token);
    QCoro::Task<> runRetries(QUuid run);

    ProductService m_service;
    AccountCheckRetry m_retry;
    bool m_isLocal = true;
    std::optional<AccountSession> m_session;
    bool m_sessionConfirmed = false;
    bool m_needsSignIn = false;
    bool m_accountCheckFailed = false;
    std::optional<QString> m_signOutNotice;
    std::optional<BillingStatus> m_billing;
    std::optional<QString> m_billingRegion;
    QUuid m_generation = QUuid::createUuid();
    std::map<QString, SharedTask<std::optional<AccountSession>>> m_renewals;
    CheckSteps m_check;
    std::optional<RunningCheck> m_runningCheck;
    std::optional<QUuid> m_retryRun;
    bool m_restoring = false;
    std::optional<HeldSignOut> m_heldSignOut;
};

} // namespace vellora
