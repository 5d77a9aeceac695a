#pragma once

#include "FakeService.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>
#include <string>

// The sign-in routes of the account service under "/api/v1/": capabilities,
// the native handshake (start, approve, exchange) and the e-mail code road.
namespace vellora::test::account {

inline std::string sessionJson(const std::string& token = "session-token") {
    return R"({"token":")" + token
           + R"(","expiresAt":"2027-01-01T00:00:00Z","user":{"id":"u1","email":"ada@example.com","tenantId":"t1"},)"
             R"("tenant":{"id":"t1","name":"Ada","plan":"free"}})";
}

// What the fake remembers of the handshake, so a test's browser can answer
// with the state the application sent.
struct HandshakeRecord {
    std::mutex mutex;
    std::string state;
    std::string codeChallenge;
    std::string exchangedVerifier;
    std::string exchangedCode;

    std::string currentState() {
        std::lock_guard lock(mutex);
        return state;
    }
};

inline QJsonObject bodyOf(const FakeService::Request& request) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// Installs the routes. `loginPage` is the authorizationUrl of the start
// answer (the browser road); the approval answers with a callback built from
// the recorded state and `approvedCode`.
inline void installSignInRoutes(FakeService& service, HandshakeRecord& record, const std::string& capabilities,
                                const std::string& loginPage, const std::string& bundle = "com.dunmere.vellora.dev",
                                const std::string& approvedCode = "one-time-code") {
    service.on("GET", "/api/v1/auth/capabilities",
               [capabilities](const FakeService::Request&) { return FakeService::Response::json(200, capabilities); });
    service.on("POST", "/api/v1/auth/native/start", [&record, loginPage](const FakeService::Request& request) {
        const QJsonObject body = bodyOf(request);
        {
            std::lock_guard lock(record.mutex);
            record.state = body.value(QStringLiteral("state")).toString().toStdString();
            record.codeChallenge = body.value(QStringLiteral("codeChallenge")).toString().toStdString();
        }
        return FakeService::Response::json(200, R"({"requestId":"req-1","authorizationUrl":")" + loginPage + R"("})");
    });
    service.on("POST", "/api/v1/auth/native/approve", [&record, bundle, approvedCode](const FakeService::Request&) {
        const std::string state = record.currentState();
        return FakeService::Response::json(200, R"({"callbackUrl":")" + bundle + ":/auth/callback?state=" + state
                                                    + "&code=" + approvedCode + R"("})");
    });
    service.on("POST", "/api/v1/auth/native/exchange", [&record](const FakeService::Request& request) {
        const QJsonObject body = bodyOf(request);
        std::lock_guard lock(record.mutex);
        record.exchangedVerifier = body.value(QStringLiteral("codeVerifier")).toString().toStdString();
        record.exchangedCode = body.value(QStringLiteral("code")).toString().toStdString();
        return FakeService::Response::json(200, sessionJson());
    });
    service.on("POST", "/api/v1/auth/login", [](const FakeService::Request&) {
        return FakeService::Response::json(200, R"({"requestId":"code-req","devCode":"123456"})");
    });
    service.on("POST", "/api/v1/auth/verify",
               [](const FakeService::Request&) { return FakeService::Response::json(200, R"({"token":"browser-token"})"); });
    service.on("POST", "/api/v1/auth/logout", [](const FakeService::Request&) { return FakeService::Response::json(200, "{}"); });
}

} // namespace vellora::test::account
