// The process the crash trials kill: `run <base> <folder>` runs one cloud
// transcription session against the service at <base> (the fake in the
// parent) with the scripted peer and the ledger in <folder>, printing
// "live" and "stopping" as it gets there; `sweep <base> <folder>` is the
// relaunch, which closes what the ledger holds (by session, or by operation
// for an unanswered opening, whatever its age) and prints how many it closed.

#include "VelloraProduct/Models/CloudVoice/CloudTranscriptionSession.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"

#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/SessionStorage.h"

#include "FakeServiceConfiguration.h"
#include "ScriptedLivePeer.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroTimer>
#include <cstdio>

namespace {

using namespace vellora;
using namespace Qt::StringLiterals;

// The ledger is searched by tenant and user, so both modes must use the same values for `sweep` to
// find what a killed `run` left behind.
const QString token = u"realtime-token"_s;
const QString tenant = u"5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f"_s;
const QString user = u"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d"_s;

// Answers with a fixed token and stores nothing, so the ledger is what carries state from the
// killed process to its relaunch.
class TokenStorage final : public SessionStorage {
public:
    std::optional<QString> credential() const override { return token; }
    std::optional<AccountSession> restore() override { return std::nullopt; }
    void save(const AccountSession&) override {}
    void clear() override {}
};

VoiceCloudClient client(const QString& base) {
    AccountSession account;
    account.token = token;
    account.expiresAt = u"2030-01-01T00:00:00Z"_s;
    account.user = AccountUser{user, u"someone@example.com"_s, std::nullopt, tenant};
    account.tenant = AccountTenant{tenant, u"Someone"_s, u"pro"_s};
    return ProductService(test::fakeServiceConfiguration(QUrl(base)), std::make_shared<TokenStorage>())
        .voiceCloud(account, std::make_shared<NativeCloudVoiceTransport>());
}

void say(const char* line) {
    std::printf("%s\n", line);
    // Output to a pipe is buffered in blocks; without the flush the parent wouldn't see the line
    // in time, and a kill would lose it.
    std::fflush(stdout);
}

// Waits inside the event loop, so the session's network and timer work goes on meanwhile.
QCoro::Task<> pause(std::chrono::milliseconds span) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(span);
    co_await timer;
}

// Holds references, so the session and the flag must outlive the opening. Failures are swallowed
// and `done` turns true in either case; the caller learns the result from the session's phase.
QCoro::Task<> openSession(CloudTranscriptionSession& session, bool& done) {
    try {
        co_await session.open({}, {}, {});
    } catch (...) {}
    done = true;
}

// Returns 0 after a stop with a receipt, 2 if the session never became live and 3 if the stop
// brought no receipt.
QCoro::Task<int> run(QString base, QString folder) {
    CloudVoiceOpenSessions ledger(folder);
    auto peer = std::make_shared<std::shared_ptr<test::ScriptedLivePeer>>();
    CloudTranscriptionSession::Configuration config{client(base), test::ScriptedLivePeer::factory(peer, {}),
                                                    [] { return QDateTime::currentDateTimeUtc(); }};
    config.ledger = &ledger;
    config.account = CloudTranscriptionSession::Account{tenant, user};
    CloudTranscriptionSession session(std::move(config));
    bool opened = false;
    // Not awaited: the opening needs the event that is delivered below, so awaiting it here would
    // block for good.
    openSession(session, opened);
    // The service's first event once the answer is applied.
    while (!opened && !(*peer && !(*peer)->answers().empty())) co_await pause(std::chrono::milliseconds(5));
    // An opening that failed early may have made no peer at all.
    if (*peer) (*peer)->deliver(LiveVoicePeerEvent::message(R"({"type":"session.created"})"));
    while (!opened) co_await pause(std::chrono::milliseconds(5));
    if (session.phase() != CloudTranscriptionSession::Phase::live) co_return 2;
    say("live");
    // Live for a second, touching the entry as the recording model does.
    for (int i = 0; i < 40; ++i) {
        // Forty rounds of 25 ms give the parent about a second in which to kill a live session.
        co_await pause(std::chrono::milliseconds(25));
        session.touch(QDateTime::currentDateTimeUtc());
    }
    say("stopping");
    const auto outcome = co_await session.stop(1, u"user_stopped"_s);
    co_return outcome.receipt ? 0 : 3;
}

QCoro::Task<int> sweep(QString base, QString folder) {
    CloudVoiceOpenSessions ledger(folder);
    const VoiceCloudClient voice = client(base);
    int closed = 0;
    for (const auto& entry : ledger.pending(tenant, user)) {
        try {
            // An entry with no recorded reason, such as one whose session was cut off before any
            // stop, is closed as app_interrupted.
            co_await voice.close(entry.sessionID, entry.reportedSeconds(), entry.providerSeconds,
                                 entry.reason.value_or(u"app_interrupted"_s));
            // Struck off after the service has accepted the close. If the close throws, the entry
            // stays in the ledger for another sweep and the process ends with 4.
            ledger.finished(entry.sessionID);
            ++closed;
        } catch (...) {
            co_return 4;
        }
    }
    for (const auto& opening : ledger.pendingOpenings(tenant, user)) {
        try {
            // An unanswered opening has no session id to close by, so its operation id is used,
            // with zero seconds reported.
            co_await voice.closeOperation(opening.operationID, 0, std::nullopt, u"open_lost"_s);
            ledger.openingAnswered(opening.operationID);
            ++closed;
        } catch (...) {
            co_return 5;
        }
    }
    // Printed when all closes went through: one session and one lost opening give "closed 2". A
    // failure returns earlier and prints no count.
    std::printf("closed %d\n", closed);
    std::fflush(stdout);
    co_return 0;
}

// `code` refers to a variable in `main`, which stays alive while the event loop runs. Any mode
// other than `sweep` is taken as `run`.
QCoro::Task<> runThenQuit(QString mode, QString base, QString folder, int& code) {
    if (mode == u"sweep"_s)
        code = co_await sweep(base, folder);
    else
        code = co_await run(base, folder);
    // Ends the event loop; the process's exit status comes from `code`, not from this 0.
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The program's own name counts as the first of the four.
    if (arguments.size() != 4) return 64;
    int code = 1;
    // Deferred until the event loop runs, because a call to `exit` before `exec` would have no
    // effect and the process would hang.
    QTimer::singleShot(0, &app, [&] { runThenQuit(arguments[1], arguments[2], arguments[3], code); });
    app.exec();
    return code;
}
