#pragma once

#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Models/Talk/TalkRecoverySweep.h"
#include "VelloraProduct/Models/Talk/TalkUndo.h"

#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraProductTests/Notes/NotesTestSupport.h"

#include "FakeRealtimeRoutes.h"
#include "TalkConversationStub.h"
#include "FakeTalkToolRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora::test {

// The notes fixture with the realtime voice routes, the stateful tool
// calls over its cloud library and a confirmed account.
class TalkFixture : public NotesFixture {
protected:
    void SetUp() override {
        NotesFixture::SetUp();
        if (IsSkipped()) return;
        tools.emplace(service, cloudNotes, sessionToken);
    }
    // Background hold refreshes see their answers while the stub still exists.
    void TearDown() override {
        runEventsFor(std::chrono::milliseconds(200));
        stub.reset();
        NotesFixture::TearDown();
    }

    VoiceCloudClient voiceClient() {
        const std::optional<AccountSession>& session = model->session();
        if (!session) throw VoiceCloudFailure::signedOut();
        return ProductService(*configuration, vault).voiceCloud(*session, std::make_shared<NativeCloudVoiceTransport>());
    }

    // A confirmed account in a conversation on the routes' session, live or
    // over. The engine's recovery sweep, which the confirmation starts, is
    // the sweep under test over this stub.
    ConversationStub& conversation(bool live = true) {
        NotesModel& notes = talkAccountModel();
        stub = std::make_unique<ConversationStub>(notes, [this] { return voiceClient(); });
        stub->shown =
            VoiceCloudSession::fromJson(QJsonDocument::fromJson(QByteArray::fromStdString(FakeRealtimeRoutes::sessionJson(
                                                                    FakeRealtimeRoutes::sessionID, "live", "open",
                                                                    R"(,"talkPolicy":)" + FakeRealtimeRoutes::talkPolicyJson())))
                                            .object());
        stub->busy = stub->live = live;
        CloudTalkModel::Options options;
        ConversationStub* host = stub.get();
        options.sweep = [host](VoiceContext&, QString tenantID, QString userID) {
            return TalkRecoverySweep::sweep(*host, std::move(tenantID), std::move(userID));
        };
        notes.cloudTalk().configure(std::move(options));
        runTask(notes.restoreSession());
        EXPECT_TRUE(notes.sessionConfirmed());
        return *stub;
    }

    // The cloud model of the voice account, not yet confirmed.
    NotesModel& talkAccountModel() {
        AccountSession saved = accountSession();
        saved.user.id = talkUser;
        saved.user.tenantId = talkTenant;
        saved.tenant.id = talkTenant;
        account.setIdentity(FakeAccountCore::identityOf(talkUser.toStdString(), talkTenant.toStdString(), "pro"));
        return cloudModel(saved);
    }

    std::vector<FakeService::Request> voiceRequests(const std::string& suffix) const {
        std::vector<FakeService::Request> found;
        for (const auto& request : service.requests())
            if (request.path.starts_with("/api/v1/voice/") && request.path.ends_with(suffix)) found.push_back(request);
        return found;
    }

    FakeRealtimeRoutes realtime{service, sessionToken};
    std::optional<FakeTalkToolRoutes> tools;
    std::unique_ptr<ConversationStub> stub;
};

} // namespace vellora::test
