#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegrationTests/CloudTestSupport.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceClient.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceStorageHost.h"

#include "CloudVoiceClientTests/CloudVoiceTestSupport.h"
#include "FakeService.h"
#include "FakeVoiceRecordRoutes.h"
#include "HostTunnel.h"
#include "TestSupport.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace vellora::test::voice {

inline const QString accountToken = QStringLiteral("voice-token-1");

inline AccountSession accountSession(const QString& token = accountToken, const QString& userTenant = tenantID) {
    AccountSession session;
    session.token = token;
    session.expiresAt = QStringLiteral("2030-01-01T00:00:00Z");
    session.user = AccountUser{userID, QStringLiteral("someone@example.com"), std::nullopt, userTenant};
    session.tenant = AccountTenant{tenantID, QStringLiteral("Someone"), QStringLiteral("pro")};
    return session;
}

// The record-mode voice routes and the storage on one fake service, the
// storage's bucket hosts over HTTPS through the tunnel (the service
// itself direct), and a signed-in account in a memory store.
class VoiceServiceFixture : public ::testing::Test {
protected:
    static QString regionalSuffix() { return QStringLiteral(".s3.eu-west-1.") + CloudVoiceStorageHost::domain(); }

    void TearDown() override { QNetworkAccessManager().clearConnectionCache(); }

    ProductService service() const { return ProductService(fakeServiceConfiguration(fake), storage); }
    CloudVoiceClient client() const { return service().voice(accountSession(), transport); }
    // A client on the same account whose clock stands still at `fixedNow`.
    CloudVoiceClient clientAt(QDateTime now) const {
        const CloudVoiceClient built = client();
        return CloudVoiceClient(
            built.identity(), [store = storage] { return store->credential().value_or(QString()); }, transport,
            [now] { return now; });
    }

    // Every request the fake received whose path starts with `prefix`, as
    // "METHOD path".
    std::vector<std::string> requestLog(const std::string& prefix = "/") const {
        std::vector<std::string> log;
        for (const auto& request : fake.requests())
            if (request.path.rfind(prefix, 0) == 0) log.push_back(request.method + " " + request.path);
        return log;
    }

    FakeService fake;
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>(accountToken);
    FakeVoiceRecordRoutes routes{fake, accountToken.toStdString(), tenantID.toStdString(),
                                 QString(QStringLiteral("vellora-voice-test") + regionalSuffix()).toStdString()};
    HostTunnel tunnel{fake, {QStringLiteral("*") + regionalSuffix()}, {}};
    std::unique_ptr<HostTunnel::Trust> trust =
        tunnel.trustedForHosts([](const QString& host) { return host.endsWith(regionalSuffix()); });
    std::shared_ptr<const CloudVoiceTransport> transport = std::make_shared<NativeCloudVoiceTransport>();
};

} // namespace vellora::test::voice
