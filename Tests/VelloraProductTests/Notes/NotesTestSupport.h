#pragma once

#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionVault.h"
#include "VelloraPlatform/AlertPresenter.h"
#include "VelloraPlatform/BrowserAuthenticationSession.h"
#include "VelloraPlatform/FileChooser.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "FakeAccountRoutes.h"
#include "FakeNotesRoutes.h"
#include "FakeService.h"
#include "FakeServiceConfiguration.h"
#include "RecordingLogSink.h"
#include "TestCases.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vellora::test {

inline const std::string sessionToken = "session-token";

// A saved session of user u1 in tenant t1, expiring at `expiresAt`.
inline AccountSession accountSession(const QString& token = QString::fromStdString(sessionToken),
                                     const QString& expiresAt = QStringLiteral("2027-01-01T00:00:00.000Z"),
                                     const QString& user = QStringLiteral("u1"), const QString& plan = QStringLiteral("pro")) {
    AccountSession session;
    session.token = token;
    session.expiresAt = expiresAt;
    session.user.id = user;
    session.user.email = QStringLiteral("ada@example.com");
    session.user.tenantId = QStringLiteral("t1");
    session.tenant.id = QStringLiteral("t1");
    session.tenant.name = QStringLiteral("Ada");
    session.tenant.plan = plan;
    return session;
}

// The keyring vault of `configuration`; with `saved` it holds that session
// as a finished sign-in leaves it, for the next model or launch to restore.
inline std::shared_ptr<SessionVault> keyringVault(const ServiceConfiguration& configuration,
                                                  std::shared_ptr<UserDefaults> defaults,
                                                  const std::optional<AccountSession>& saved = std::nullopt) {
    auto vault = std::make_shared<SessionVault>(configuration, std::move(defaults));
    if (saved) vault->save(*saved);
    return vault;
}

inline std::string sessionJsonOf(const AccountSession& session) {
    return QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact).toStdString();
}

// The account routes of the core under "/api/v1/": who-am-I, renew, logout,
// billing status and pages, account deletion. Each counts its requests; a
// status other than 200 answers with the service's error body.
class FakeAccountCore {
public:
    // A route status that drops the connection instead of answering.
    static constexpr int dropConnection = -1;

    struct Route {
        std::atomic<int> count{0};
        std::atomic<int> status{200};
        std::atomic<int> delayMs{0};
    };

    explicit FakeAccountCore(FakeService& service) : m_state(std::make_shared<State>()) { install(service); }

    // Adds the routes (again), so that they win over routes added since.
    void install(FakeService& service) {
        auto state = m_state;
        service.on("GET", "/api/v1/auth/whoami", [state](const FakeService::Request&) {
            return state->answer(state->whoami, [&] {
                std::lock_guard lock(state->mutex);
                return state->identity;
            });
        });
        service.on("POST", "/api/v1/auth/native/renew", [state](const FakeService::Request& request) {
            return state->answer(state->renew, [&] {
                std::lock_guard lock(state->mutex);
                AccountSession renewed =
                    accountSession(QStringLiteral("renewed-token"), QStringLiteral("2027-06-01T00:00:00.000Z"));
                state->renewBearers.push_back(request.header("Authorization"));
                return sessionJsonOf(renewed);
            });
        });
        service.on("POST", "/api/v1/auth/logout", [state](const FakeService::Request& request) {
            {
                std::lock_guard lock(state->mutex);
                state->logoutBearers.push_back(request.header("Authorization"));
            }
            return state->answer(state->logout, [] { return std::string("{}"); });
        });
        service.on("GET", "/api/v1/billing/status", [state](const FakeService::Request&) {
            return state->answer(state->billing, [&] {
                std::lock_guard lock(state->mutex);
                return R"({"plan":")" + state->plan + R"(","credits":{"balance":10,"monthlyGrant":100}})";
            });
        });
        service.on("POST", "/api/v1/billing/(checkout|portal)", [state](const FakeService::Request& request) {
            const bool checkout = request.path.find("checkout") != std::string::npos;
            return state->answer(state->page, [checkout] {
                return std::string(checkout ? R"({"url":"https://checkout.pay.vellora.app/c/1"})"
                                            : R"({"url":"https://billing.pay.vellora.app/p/1"})");
            });
        });
        service.on("POST", "/api/v1/delete-account", [state](const FakeService::Request&) {
            return state->answer(state->deletion, [&] {
                return std::string(state->scheduled ? R"({"scheduled":true})" : R"({"scheduled":false})");
            });
        });
    }

    Route& whoami() { return m_state->whoami; }
    Route& renew() { return m_state->renew; }
    Route& logout() { return m_state->logout; }
    Route& billing() { return m_state->billing; }
    Route& page() { return m_state->page; }
    Route& deletion() { return m_state->deletion; }
    void setIdentity(std::string json) {
        std::lock_guard lock(m_state->mutex);
        m_state->identity = std::move(json);
    }
    void setPlan(std::string plan) {
        std::lock_guard lock(m_state->mutex);
        m_state->plan = std::move(plan);
    }
    void setScheduled(bool scheduled) { m_state->scheduled = scheduled; }
    std::vector<std::string> logoutBearers() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->logoutBearers;
    }
    std::vector<std::string> renewBearers() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->renewBearers;
    }

    static std::string identityOf(const std::string& user, const std::string& tenant, const std::string& plan) {
        return R"({"user":{"id":")" + user + R"(","email":"ada@example.com","tenantId":")" + tenant + R"("},"tenant":{"id":")"
               + tenant + R"(","name":"Ada","plan":")" + plan + R"("}})";
    }

private:
    struct State {
        std::mutex mutex;
        Route whoami, renew, logout, billing, page, deletion;
        std::string identity = identityOf("u1", "t1", "pro");
        std::string plan = "free";
        std::atomic<bool> scheduled{true};
        std::vector<std::string> logoutBearers;
        std::vector<std::string> renewBearers;

        template <typename Body>
        FakeService::Response answer(Route& route, Body body) {
            ++route.count;
            FakeService::Response response;
            response.delay = std::chrono::milliseconds(route.delayMs.load());
            const int status = route.status.load();
            if (status == dropConnection) {
                // Declares a body, sends half and closes: no answer with a status.
                response.body = "{}";
                response.truncate = true;
            } else if (status == 200) {
                response.status = 200;
                response.body = body();
            } else {
                response.status = status;
                response.body = R"({"error":{"code":"refused","message":"The service refused the request."}})";
            }
            return response;
        }
    };
    std::shared_ptr<State> m_state;
};

// Records every pause it is asked for and returns at once.
struct PauseRecorder {
    std::shared_ptr<std::vector<double>> seconds = std::make_shared<std::vector<double>>();
    NotesPause pause() const {
        auto record = seconds;
        return [record](double value) -> QCoro::Task<> {
            record->push_back(value);
            co_return;
        };
    }
};

// Answers alerts from a script (the default button when it runs out) and
// records what was shown.
class ScriptedAlerts final : public AlertPresenter {
public:
    int run(const ModalAlert& alert) override {
        shown.push_back(alert);
        if (onShow) onShow();
        if (answers.empty()) return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<int> answers;
    std::vector<ModalAlert> shown;
    std::function<void()> onShow;
};

// A browser that never opens: sign-in tests go through the e-mail code road.
class NoBrowserSessions final : public BrowserAuthenticationSessionFactory {
public:
    std::unique_ptr<BrowserAuthenticationSession> make(const QUrl&, const QString&,
                                                       BrowserAuthenticationSession::Completion) override {
        return nullptr;
    }
};

// Locks the keyring's default collection the way a screen lock does.
inline void lockKeyring() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.secrets");
    const QString path = QStringLiteral("/org/freedesktop/secrets");
    const QString interface = QStringLiteral("org.freedesktop.Secret.Service");
    QDBusMessage alias = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const QDBusMessage collection = bus.call(alias);
    ASSERT_EQ(collection.type(), QDBusMessage::ReplyMessage);
    QDBusMessage lock = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{collection.arguments().constFirst().value<QDBusObjectPath>()});
    ASSERT_EQ(bus.call(lock).type(), QDBusMessage::ReplyMessage);
}

// A fake service with the notes and account routes, a keyring vault for its
// development configuration, user defaults and a library folder; builds
// models with recorded pauses and scripted alerts.
class NotesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            VELLORA_SKIP_MISSING("no session bus: run through the keyring launcher");
        configuration.emplace(fakeServiceConfiguration(service));
        defaults = std::shared_ptr<UserDefaults>(UserDefaults::atPath(folder.file(QStringLiteral("defaults.json"))));
        vault = keyringVault(*configuration, defaults);
        platform.browserSessions = std::make_shared<NoBrowserSessions>();
        platform.alerts = alerts;
    }

    // Requests a test leaves running (a deferred end of session, the last
    // retry of a schedule) get their answers before the model and the
    // service go, so that no coroutine is left suspended at exit.
    void TearDown() override {
        test::runEventsFor(std::chrono::milliseconds(400));
        model.reset();
        test::runEventsFor(std::chrono::milliseconds(50));
    }

    QString libraryFolder() const { return folder.file(QStringLiteral("Data/Local")); }

    // A local-library model on the fixture's folder.
    NotesModel& localModel() {
        model = std::make_unique<NotesModel>(ProductService(*configuration, vault), libraryFolder(), false, billingFollowUp(),
                                             accountRetry(), platform);
        return *model;
    }

    // A cloud-library model; with `saved` the keyring holds the session first.
    NotesModel& cloudModel(std::optional<AccountSession> saved = accountSession()) {
        if (saved) vault->save(*saved);
        model = std::make_unique<NotesModel>(ProductService(*configuration, vault), libraryFolder(), true, billingFollowUp(),
                                             accountRetry(), platform);
        return *model;
    }

    // A cloud model whose account the service has confirmed and whose library is loaded.
    NotesModel& confirmedModel() {
        NotesModel& notes = cloudModel();
        runTask(notes.restoreSession());
        EXPECT_TRUE(notes.sessionConfirmed());
        return notes;
    }

    BillingFollowUp billingFollowUp() {
        return BillingFollowUp(
            followUpDelays,
            [this](const QUrl& url) {
                opened.push_back(url);
                return browserOpens;
            },
            billingPauses.pause());
    }
    AccountCheckRetry accountRetry() { return AccountCheckRetry(retryDelays, keychainDelays, retryPauses.pause()); }

    std::vector<FakeService::Request> requestsTo(const std::string& method, const std::string& path) const {
        std::vector<FakeService::Request> found;
        for (const auto& request : service.requests())
            if (request.method == method && request.path == "/api/v1/" + path) found.push_back(request);
        return found;
    }

    ScopedRecordingSink log;
    TempFolder folder;
    FakeService service;
    FakeNotesRoutes cloudNotes{service, sessionToken, "/api/v1/"};
    FakeAccountCore account{service};
    std::optional<ServiceConfiguration> configuration;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<SessionVault> vault;
    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
    NotesPlatform platform;
    std::vector<double> retryDelays{3, 10, 30, 60, 120};
    std::vector<double> keychainDelays{1, 2, 4};
    std::vector<double> followUpDelays{2, 3, 5, 10, 15, 20};
    PauseRecorder retryPauses;
    PauseRecorder billingPauses;
    std::vector<QUrl> opened;
    bool browserOpens = true;
    std::unique_ptr<NotesModel> model;
};

} // namespace vellora::test
