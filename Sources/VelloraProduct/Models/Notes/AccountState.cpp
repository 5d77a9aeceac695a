// The account's state and the renewal and end of service sessions.

#include "VelloraProduct/Models/Notes/AccountState.h"

#include "VelloraSupport/AssignIfChanged.h"
#include "VelloraSupport/CloudError.h"

#include "NotesLib/JSONValue.h"

#include <QPointer>

namespace vellora {

namespace {

// Names the token explicitly, because the session being renewed or ended need not be the one the
// vault holds.
RequestOptions bearerOptions(const QString& token) {
    RequestOptions options;
    options.body = notes::JSONValue::Object{};
    options.authenticated = true;
    options.bearer = token;
    return options;
}

} // namespace

AccountState::AccountState(ProductService service, AccountCheckRetry retry, bool isLocal, CheckSteps check)
    : m_service(std::move(service)), m_retry(std::move(retry)), m_isLocal(isLocal), m_check(std::move(check)) {
    // Connected first, so that stateChanged is told ahead of the others.
    for (auto change : {&AccountState::isLocalChanged, &AccountState::sessionChanged, &AccountState::sessionConfirmedChanged})
        connect(this, change, this, &AccountState::stateChanged);
}

// The setters emit before they return and leave the generation alone: whoever changes the account
// calls renewGeneration() as well, and listeners see the state between two setter calls.
void AccountState::setIsLocal(bool value) {
    if (assignIfChanged(m_isLocal, value)) Q_EMIT isLocalChanged();
}

// Leaves the confirmation as it is. A new session set while sessionConfirmed is still true makes
// cloudReady() true at once.
void AccountState::setSession(std::optional<AccountSession> value) {
    if (assignIfChanged(m_session, std::move(value))) Q_EMIT sessionChanged();
}

void AccountState::setSessionConfirmed(bool value) {
    if (assignIfChanged(m_sessionConfirmed, value)) Q_EMIT sessionConfirmedChanged();
}

void AccountState::setNeedsSignIn(bool value) {
    if (assignIfChanged(m_needsSignIn, value)) Q_EMIT needsSignInChanged();
}

void AccountState::setAccountCheckFailed(bool value) {
    if (assignIfChanged(m_accountCheckFailed, value)) Q_EMIT accountCheckFailedChanged();
}

void AccountState::setSignOutNotice(std::optional<QString> value) {
    if (assignIfChanged(m_signOutNotice, std::move(value))) Q_EMIT signOutNoticeChanged();
}

void AccountState::setBilling(std::optional<BillingStatus> value) {
    if (assignIfChanged(m_billing, std::move(value))) Q_EMIT billingChanged();
}

std::optional<QString> AccountState::billingPlan() const {
    if (m_billing) return m_billing->plan;
    if (m_session) return m_session->tenant.plan;
    return std::nullopt;
}

// Any other error, such as status 500, is no refusal, so the retries go on after it.
bool AccountState::isRefusal(const std::exception& error) {
    const auto* cloud = dynamic_cast<const CloudError*>(&error);
    return cloud && isRefusedStatus(cloud->status());
}

bool AccountState::isRefusal(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        // An exception_ptr can only be inspected by rethrowing it.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return isRefusal(e);
    } catch (...) {
        return false;
    }
}

// ---- The saved account's check -----------------------------------------------------

QCoro::Task<AccountState::CheckOutcome> AccountState::check() {
    QPointer<AccountState> self(this);
    // A check of an older generation is not joined, since it confirms another account; the new one
    // takes its place in m_runningCheck.
    if (m_runningCheck && m_runningCheck->generation == m_generation) {
        const QUuid generation = m_runningCheck->generation;
        const auto task = m_runningCheck->task;
        CheckOutcome outcome = co_await task.result();
        // The pointer is tested first because staleFor() reads members.
        if (!self || staleFor(generation)) co_return CheckOutcome{CheckOutcome::Kind::stale, {}};
        co_return outcome;
    }
    const QUuid generation = m_generation;
    auto task = SharedTask<CheckOutcome>::start([self, generation, confirm = m_check.confirm]() -> QCoro::Task<CheckOutcome> {
        if (!self) co_return CheckOutcome{CheckOutcome::Kind::stale, {}};
        // Failures become an outcome here, so everyone sharing the task receives a value instead
        // of an exception.
        try {
            auto confirming = confirm(generation);
            const bool confirmed = co_await confirming;
            co_return CheckOutcome{confirmed ? CheckOutcome::Kind::done : CheckOutcome::Kind::stale, {}};
        } catch (...) {
            co_return CheckOutcome{CheckOutcome::Kind::failed, std::current_exception()};
        }
    });
    m_runningCheck = RunningCheck{generation, task};
    CheckOutcome outcome = co_await task.result();
    if (!self) co_return CheckOutcome{CheckOutcome::Kind::stale, {}};
    // A check for a newer generation may have been stored during the wait, and its entry must
    // stay.
    if (m_runningCheck && m_runningCheck->task.sameAs(task)) m_runningCheck.reset();
    // Even a failure or refusal is reported as stale here, so it cannot be held against the
    // account that followed.
    if (staleFor(generation)) co_return CheckOutcome{CheckOutcome::Kind::stale, {}};
    co_return outcome;
}

// m_retryRun both marks that retries run and identifies the run, so resetting or replacing it is
// what cancels a run.
void AccountState::retryCheckLater() {
    if (m_retryRun || m_retry.delays.empty()) return;
    const QUuid run = QUuid::createUuid();
    m_retryRun = run;
    // The values are parameters, not captures: the coroutine frame keeps its parameters, while the
    // lambda object is gone after this statement.
    [](QPointer<AccountState> account, QUuid run) -> QCoro::Task<> {
        if (!account) co_return;
        co_await account->runRetries(run);
    }(QPointer<AccountState>(this), run);
}

QCoro::Task<> AccountState::runRetries(QUuid run) {
    QPointer<AccountState> self(this);
    const std::vector<double> delays = m_retry.delays;
    for (const double delay : delays) {
        co_await m_retry.pause(delay);
        if (!self) co_return;
        // If retries are stopped and started again during the pause, the id differs and the older
        // run ends here, leaving one loop.
        if (m_retryRun != run || !accountUnconfirmed()) break;
        const CheckOutcome outcome = co_await check();
        if (!self) co_return;
        if (outcome.kind == CheckOutcome::Kind::stale) break;
        if (outcome.refused()) {
            // Cleared before the callback, so that retries started from there are not turned away
            // as already running.
            m_retryRun.reset();
            try {
                std::rethrow_exception(outcome.error);
            } catch (const std::exception& error) {
                m_check.refused(error);
            } catch (...) {}
            break;
        }
        // Does nothing while this run still holds m_retryRun. If the run was stopped during the
        // check, a new one starts from the first delay and the next line ends this one.
        if (outcome.kind == CheckOutcome::Kind::failed && accountUnconfirmed()) retryCheckLater();
        if (!accountUnconfirmed() || m_retryRun != run) break;
    }
    if (m_retryRun == run) m_retryRun.reset();
}

void AccountState::holdSignOut() {
    // Records whom the request was for, so that it cannot sign out an account that arrives later.
    if (m_session) m_heldSignOut = HeldSignOut{m_generation, m_session->user.id};
}

std::optional<QString> AccountState::heldSignOutUser() const {
    if (!m_heldSignOut || m_heldSignOut->generation != m_generation || !m_session || m_heldSignOut->user != m_session->user.id)
        return std::nullopt;
    return m_heldSignOut->user;
}

bool AccountState::takeHeldSignOut() {
    // Must be read before the reset, which erases what it compares. An outdated hold is dropped
    // too and gives false.
    const bool current = heldSignOutUser().has_value();
    m_heldSignOut.reset();
    return current;
}

// ---- Renewal and end -------------------------------------------------------------

QCoro::Task<std::optional<AccountSession>> AccountState::renewal(AccountSession session) {
    const QString key = session.token;
    if (const auto running = m_renewals.find(key); running != m_renewals.end()) {
        // A copy, because the first caller erases the map entry when the renewal ends. Those who
        // join get the same result or the same exception.
        const auto task = running->second;
        std::optional<AccountSession> shared = co_await task.result();
        co_return shared;
    }
    // The renewal runs to its end even when every caller went away; an
    // account that is gone by the answer can keep nothing, so the renewed
    // session is ended on the service instead.
    QPointer<AccountState> self(this);
    // The task owns a copy of the service and the token, so the request does not depend on the
    // account.
    auto task = SharedTask<std::optional<AccountSession>>::start(
        [self, key, service = m_service]() -> QCoro::Task<std::optional<AccountSession>> {
            const AccountSession renewed = co_await service.request<AccountSession>(
                QStringLiteral("POST"), QStringLiteral("auth/native/renew"), bearerOptions(key));
            if (!self) {
                [](QString token, ProductService copy) -> QCoro::Task<> {
                    co_await endSession(std::move(token), std::move(copy));
                }(renewed.token, service);
                co_return std::nullopt;
            }
            std::optional<AccountSession> kept = co_await self->keep(renewed, key);
            co_return kept;
        });
    m_renewals[key] = task;
    std::exception_ptr failure;
    std::optional<AccountSession> result;
    try {
        result = co_await task.result();
    } catch (...) {
        // Kept until the entry is erased; rethrown at once, it would leave the failed task in the
        // map for later callers to join.
        failure = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    // Another renewal for this token may have been started since, so only this task's own entry is
    // erased.
    if (const auto entry = m_renewals.find(key); entry != m_renewals.end() && entry->second.sameAs(task)) m_renewals.erase(entry);
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

std::optional<SharedTask<std::optional<AccountSession>>> AccountState::runningRenewal(const QString& token) const {
    const auto running = m_renewals.find(token);
    if (running == m_renewals.end()) return std::nullopt;
    return running->second;
}

// Stores the renewed session only while the vault still holds the old token, so a sign-out or
// another sign-in meanwhile is not overwritten. The vault is read afresh on each attempt, as that
// can also happen during a pause.
QCoro::Task<std::optional<AccountSession>> AccountState::keep(AccountSession renewed, QString token) {
    const std::vector<double> delays = m_retry.keychainDelays;
    std::size_t attempt = 0;
    QPointer<AccountState> self(this);
    for (;;) {
        std::exception_ptr failure;
        try {
            const auto stored = m_service.vault()->restore();
            if (!stored || stored->token != token) {
                // The service has already issued this session, so one that is not stored is ended
                // there.
                revoke(renewed);
                co_return std::nullopt;
            }
            m_service.vault()->save(renewed);
            co_return renewed;
        } catch (...) {
            // Carried out of the handler because co_await is not allowed inside a catch block.
            failure = std::current_exception();
        }
        // There is one attempt more than there are delays: with two delays, the third failure ends
        // the session and throws.
        if (attempt == delays.size()) {
            revoke(renewed);
            std::rethrow_exception(failure);
        }
        co_await m_retry.pause(delays[attempt]);
        ++attempt;
        if (!self) co_return std::nullopt;
    }
}

QCoro::Task<bool> AccountState::replaced(QString token) {
    if (const auto running = m_renewals.find(token); running != m_renewals.end()) {
        const auto task = running->second;
        try {
            // How the renewal ended does not matter; the vault's content decides.
            co_await task.result();
        } catch (...) {}
    }
    try {
        const auto stored = m_service.vault()->restore();
        // With token A, a stored B gives true; a stored A or an empty vault gives false, as does a
        // vault that cannot be read.
        co_return stored && stored->token != token;
    } catch (const std::exception&) {
        co_return false;
    }
}

void AccountState::revoke(const AccountSession& session) {
    // Nobody waits for the answer; the copy of the service keeps the request
    // independent of the account.
    [](QString token, ProductService service) -> QCoro::Task<> {
        co_await endSession(std::move(token), std::move(service));
    }(session.token, m_service);
}

// Takes its arguments by value so that the coroutine frame owns them while the request runs.
// Failures come back as false, so detached callers need no handler.
QCoro::Task<bool> AccountState::endSession(QString token, ProductService service) {
    try {
        co_await service.request<notes::JSONValue>(QStringLiteral("POST"), QStringLiteral("auth/logout"), bearerOptions(token));
        co_return true;
    } catch (const CloudError& error) {
        // Ending a session twice still counts as success, whereas a 403 or 500 gives false.
        co_return error.status() == 401;
    } catch (...) {
        co_return false;
    }
}

} // namespace vellora
