// A separate process holding a live conversation against the fake service
// of its parent, so that the crash trials can SIGKILL it at any moment.
// Arguments: folder apiBase mode sessionJson. The folder holds the user
// defaults and the library; the keyring holds the account. Modes: "applied"
// (the session in the ledger, two notes made by the assistant), "midRelay"
// (the session in the ledger, one writing call sent), "continuation" (a
// continuation opening sent), "engine" (the application's own engine live
// on a scripted peer, two notes made through its relay). Prints "ready"
// once there, then waits to be killed; prints "error: <sentence>" and exits
// on a failure.
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkToolRelay.h"

#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionVault.h"
#include "VelloraPlatform/BrowserAuthenticationSession.h"
#include "VelloraPlatform/UserDefaults.h"

#include "ScriptedLivePeer.h"
#include "TalkConversationStub.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>

namespace {

using namespace vellora;

class NoBrowser final : public BrowserAuthenticationSessionFactory {
public:
    std::unique_ptr<BrowserAuthenticationSession> make(const QUrl&, const QString&,
                                                       BrowserAuthenticationSession::Completion) override {
        return nullptr;
    }
};

NotesPause instantly() {
    return [](double) -> QCoro::Task<> { co_return; };
}

// Polls the condition on the main loop, for at most 20 s.
QCoro::Task<> until(std::function<bool()> condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(20));
        co_await timer;
    }
    if (!condition()) throw Error(QStringLiteral("the conversation did not get there"));
}

void deliver(const std::shared_ptr<test::ScriptedLivePeer>& peer, const QString& json) {
    peer->deliver(LiveVoicePeerEvent::message(json.toUtf8()));
}

// The application's engine, live, with two notes made by the assistant.
QCoro::Task<> holdWithTheEngine(NotesModel& notes) {
    CloudTalkModel& engine = notes.cloudTalk();
    CloudTalkModel::Options options;
    options.microphonePermission = []() -> QCoro::Task<bool> { co_return true; };
    engine.configure(options);
    auto peer = std::make_shared<std::shared_ptr<test::ScriptedLivePeer>>();
    engine.setPeerFactory(test::ScriptedLivePeer::factory(peer, {}));
    engine.start();
    // Conditions are named before each wait: GCC 12 mishandles a lambda inside co_await.
    const std::function<bool()> answered = [peer] { return *peer && !(*peer)->answers().empty(); };
    co_await until(answered);
    deliver(*peer, QStringLiteral(R"({"type":"session.started"})"));
    const std::function<bool()> live = [&engine] { return engine.phase() == CloudTalkModel::Phase::live; };
    co_await until(live);
    for (const QString& title : {QStringLiteral("First"), QStringLiteral("Second")})
        deliver(*peer, QStringLiteral(R"({"type":"response.event","event":{"type":"response.output_item.done","item":)"
                                      R"({"type":"function_call","call_id":"call_%1","name":"create_note","arguments":)"
                                      R"("{\"title\":\"%1\"}"}}})")
                           .arg(title));
    const std::function<bool()> applied = [&engine] {
        const auto& changes = engine.changes();
        return changes.size() == 2 && engine.pendingOutputs() == 0
               && std::all_of(changes.begin(), changes.end(),
                              [](const TalkChange& c) { return c.state == TalkChange::State::applied; });
    };
    co_await until(applied);
}

void ready() {
    std::puts("ready");
    std::fflush(stdout);
}

QCoro::Task<> hold(QStringList args) {
    try {
        const QDir folder(args[0]);
        const ServiceConfiguration configuration(args[1], ServiceConfiguration::developmentBundleID, true);
        auto defaults = std::shared_ptr<UserDefaults>(UserDefaults::atPath(folder.filePath(QStringLiteral("defaults.json"))));
        auto vault = std::make_shared<SessionVault>(configuration, defaults);
        NotesPlatform platform;
        platform.browserSessions = std::make_shared<NoBrowser>();
        // Leaked on purpose: the process only ends by being killed.
        auto* notes = new NotesModel(ProductService(configuration, vault), folder.filePath(QStringLiteral("Data/Local")), true,
                                     BillingFollowUp(
                                         {}, [](const QUrl&) { return false; }, instantly()),
                                     AccountCheckRetry({}, {}, instantly()), platform);
        co_await notes->restoreSession();
        if (!notes->sessionConfirmed() || !notes->session()) throw Error(QStringLiteral("the account was not confirmed"));
        const AccountSession account = *notes->session();
        if (args[2] == u"engine") {
            co_await holdWithTheEngine(*notes);
            ready();
            co_return;
        }
        auto* talk = new test::ConversationStub(*notes, [notes, configuration, vault] {
            return ProductService(configuration, vault)
                .voiceCloud(*notes->session(), std::make_shared<NativeCloudVoiceTransport>());
        });
        talk->shown = VoiceCloudSession::fromJson(QJsonDocument::fromJson(args[3].toUtf8()).object());

        const QDateTime now = QDateTime::currentDateTimeUtc();
        CloudVoiceOpenSessions& ledger = notes->openCloudVoice();
        if (args[2] == u"continuation") {
            ledger.openingSent({QStringLiteral("22222222-bbbb-4bbb-8bbb-000000000009"), QStringLiteral("live"), account.tenant.id,
                                account.user.id, now, 0});
            ready();
            co_return;
        }
        CloudVoiceOpenSessions::Entry entry;
        entry.sessionID = talk->shown->id;
        entry.kind = QStringLiteral("live");
        entry.tenantID = account.tenant.id;
        entry.userID = account.user.id;
        entry.openedAt = now.addSecs(-60);
        entry.startedAt = now.addSecs(-60);
        entry.lastSeenAt = now.addSecs(-15);
        ledger.opened(entry);

        auto* relay = new CloudTalkToolRelay();
        if (args[2] == u"midRelay") {
            ready();
            co_await relay->perform(
                talk->intake(QStringLiteral("call_m"), QStringLiteral("create_note"), QStringLiteral(R"({"title":"Half made"})")),
                *talk);
            co_return;
        }
        for (const QString& title : {QStringLiteral("First"), QStringLiteral("Second")})
            co_await relay->perform(talk->intake(QStringLiteral("call_") + title, QStringLiteral("create_note"),
                                                 QStringLiteral(R"({"title":")") + title + QStringLiteral("\"}")),
                                    *talk);
        ready();
    } catch (const std::exception& error) {
        std::printf("error: %s\n", error.what());
        std::fflush(stdout);
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4) return 2;
    QTimer::singleShot(0, [args] { hold(args); });
    return app.exec();
}
