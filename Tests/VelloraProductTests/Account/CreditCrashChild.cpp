// The process the credit crash trial kills: `buy <base> <folder>` confirms
// the account u1/t1 at the service at <base> (the fake in the parent), loads
// the credit catalogue and begins a purchase of the pack "pack_small", with
// its user defaults in <folder>/defaults.json. It prints "asking" before the
// checkout request and then waits for the answer, which the parent holds.

#include "VelloraProduct/Presenters/Account/CreditTopUpModel.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"
#include "VelloraPlatform/BrowserAuthenticationSession.h"
#include "VelloraPlatform/UserDefaults.h"

#include "FakeServiceConfiguration.h"

#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

using namespace vellora;
using namespace Qt::StringLiterals;

// The ids u1 and t1 have to match the account that the parent's fixture signs in. The purchase is
// stored under a key ending in t1.u1, so with other ids the parent's model would look under
// another key and find no pending purchase.
AccountSession account() {
    AccountSession session;
    session.token = u"session-token"_s;
    session.expiresAt = u"2030-01-01T00:00:00.000Z"_s;
    session.user = AccountUser{u"u1"_s, u"ada@example.com"_s, std::nullopt, u"t1"_s};
    session.tenant = AccountTenant{u"t1"_s, u"Ada"_s, u"pro"_s};
    return session;
}

// Answers with the same account on each read, and drops saves and clears, so nothing the session
// code does here changes what a later restore returns.
class FixedStorage final : public SessionStorage {
public:
    std::optional<QString> credential() const override { return account().token; }
    std::optional<AccountSession> restore() override { return account(); }
    void save(const AccountSession&) override {}
    void clear() override {}
};

class NoBrowserSessions final : public BrowserAuthenticationSessionFactory {
public:
    std::unique_ptr<BrowserAuthenticationSession> make(const QUrl&, const QString&,
                                                       BrowserAuthenticationSession::Completion) override {
        return nullptr;
    }
};

// Completes at once, so the follow-up and retry objects given it spend no real time between their
// attempts.
QCoro::Task<> noPause(double) { co_return; }

// The flush matters because stdout is a pipe here and so is buffered in blocks; a killed process
// would take an unflushed "asking" with it.
void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The strings are taken by value so that the coroutine keeps its own copies across each
// suspension. Exit code 3 means the account was not confirmed, 4 that no catalogue arrived.
QCoro::Task<> buy(QString base, QString folder) {
    ProductService service(test::fakeServiceConfiguration(QUrl(base)), std::make_shared<FixedStorage>());
    NotesPlatform platform;
    platform.browserSessions = std::make_shared<NoBrowserSessions>();
    static NotesModel notes(service, folder + u"/Data/Local"_s, true,
                            BillingFollowUp(
                                {}, [](const QUrl&) { return true; }, noPause),
                            AccountCheckRetry({}, {}, noPause), platform);
    // Has to finish before the load below, since a purchase model whose account is not confirmed
    // sends no requests.
    co_await notes.restoreSession();
    if (!notes.sessionConfirmed()) {
        say("unconfirmed");
        QCoreApplication::exit(3);
        co_return;
    }
    std::shared_ptr<UserDefaults> defaults(UserDefaults::atPath(folder + u"/defaults.json"_s));
    static CreditTopUpModel purchase(&notes, defaults, [](const QUrl&) { return true; });
    co_await purchase.load();
    if (!purchase.catalog()) {
        say("no catalogue");
        QCoreApplication::exit(4);
        co_return;
    }
    say("asking");
    // In the crash trial the process dies while suspended here, so "answered" shows up only if the
    // checkout returns before the kill.
    co_await purchase.begin(1000, u"pack_small"_s);
    say("answered");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Four arguments count the program name: program, buy, base, folder.
    if (arguments.size() != 4 || arguments[1] != u"buy"_s) return 2;
    // Starting from a zero timer puts the purchase inside the running event loop.
    // QCoreApplication::exit has no effect before exec, so an early failure outside the loop would
    // leave the process running.
    QTimer::singleShot(0, [&] { buy(arguments[2], arguments[3]); });
    return application.exec();
}
