#pragma once

#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkRelay.h"

#include "VelloraProductTests/CloudVoice/CloudVoiceTestSupport.h"
#include "VelloraProductTests/Notes/NotesTestSupport.h"
#include "FakeRealtimeRoutes.h"
#include "ScriptedLivePeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <iostream>

namespace vellora {

// Runs the engine's private finishing of a run, for the model test that
// runs two finishes of one run side by side (no public operation reaches
// it twice at once). Everything else a test reads or shows goes through the
// engine's public face, its readings or the fake service.
struct CloudTalkModelTestAccess {
    CloudTalkModel& model;
    QCoro::Task<> finish(QUuid run, QString reason, CloudTalkModel::Outcome outcome) {
        return model.finish(run, reason, std::nullopt, outcome, false);
    }
};

// The identifier of the engine's current run, as its relay and undo see it.
inline QUuid currentRun(const CloudTalkModel& engine) { return static_cast<const TalkUndoHost&>(engine).currentRun(); }

namespace test {

// A session record as the realtime routes answer it, read back.
inline VoiceCloudSession liveSession(const std::string& state = "open", const std::string& extra = {}) {
    return VoiceCloudSession::fromJson(QJsonDocument::fromJson(QByteArray::fromStdString(FakeRealtimeRoutes::sessionJson(
                                                                   FakeRealtimeRoutes::sessionID, "live", state, extra)))
                                           .object());
}

inline QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }

// The notes fixture with the realtime routes, a clock that stands still
// until the test moves it, instant microphone access and the scripted peer.
class CloudTalkFixture : public NotesFixture {
protected:
    void SetUp() override {
        NotesFixture::SetUp();
        account.setPlan("pro");
        account.setIdentity(FakeAccountCore::identityOf(user.toStdString(), tenant.toStdString(), "pro"));
        // Sessions here accept every client event unless a test narrows them.
        realtime.allowLiveClientEvents({"session.close", "session.input_audio.mute", "session.input_audio.unmute",
                                        "response.create", "response.item.create"});
    }

    // The voice API takes accounts with UUID identifiers only.
    static inline const QString tenant = QStringLiteral("5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f");
    static inline const QString user = QStringLiteral("7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d");
    static AccountSession voiceAccount() {
        AccountSession session =
            accountSession(QString::fromStdString(sessionToken), QStringLiteral("2027-01-01T00:00:00.000Z"), user);
        session.user.tenantId = tenant;
        session.tenant.id = tenant;
        return session;
    }

    // A cloud model with the voice account, confirmed by the service.
    NotesModel& voiceModel() {
        NotesModel& notes = cloudModel(voiceAccount());
        runTask(notes.restoreSession());
        EXPECT_TRUE(notes.sessionConfirmed());
        return notes;
    }

    void TearDown() override {
        // The engine's log tells what a failing conversation went through.
        if (HasFailure())
            for (const QString& line : log.sink->texts(DiagnosticCategory::cloudTalk)) std::cerr << line.toStdString() << '\n';
        if (model) model->cloudTalk().configure({});
        NotesFixture::TearDown();
    }

    CloudTalkModel::Options options() {
        CloudTalkModel::Options o;
        auto clock = now;
        o.now = [clock] { return *clock; };
        o.microphonePermission = [allowed = microphoneAllowed]() -> QCoro::Task<bool> { co_return *allowed; };
        o.sleep = sleeper;
        o.settleInterval = 0.02;
        o.closeRetryDelays = {0.01, 0.01, 0.01, 0.01};
        o.conflictRetryDelays = {0.01, 0.01};
        if (relay) o.relay = relay;
        o.preferences = defaults;
        return o;
    }

    // The confirmed cloud model's engine, configured for the test.
    CloudTalkModel& talk(ScriptedLivePeer::Script script = {}) {
        NotesModel& notes = model ? *model : voiceModel();
        CloudTalkModel& engine = notes.cloudTalk();
        engine.configure(options());
        engine.setPeerFactory(ScriptedLivePeer::factory(peer, script));
        return engine;
    }

    // Brings a conversation to live: the start runs until it waits for the
    // service's first event, which the peer then delivers.
    void goLive(CloudTalkModel& engine) {
        engine.start();
        ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
        deliver(R"({"type":"session.started","session_id":"provider-1"})");
        ASSERT_TRUE(waitUntil([&] { return engine.phase() == CloudTalkModel::Phase::live; }));
    }

    void deliver(const std::string& json) { (*peer)->deliver(LiveVoicePeerEvent::message(QByteArray::fromStdString(json))); }

    // The types of the client events the peer sent, in order.
    QStringList sentTypes() const {
        QStringList types;
        for (const QByteArray& bytes : (*peer)->sent())
            types << QJsonDocument::fromJson(bytes).object().value(u"type").toString();
        return types;
    }

public:
    FakeRealtimeRoutes realtime{service, sessionToken};
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>(at("2026-01-01T10:00:05.000Z"));
    std::shared_ptr<bool> microphoneAllowed = std::make_shared<bool>(true);
    Sleeper sleeper = monotonicSleeper();
    // The engine's own tests answer every call that it cannot run; the
    // relay is tested on its own.
    std::shared_ptr<TalkToolRelay> relay = std::make_shared<CloudTalkUnsupportedRelay>();
    std::shared_ptr<std::shared_ptr<ScriptedLivePeer>> peer = std::make_shared<std::shared_ptr<ScriptedLivePeer>>();
};

} // namespace test
} // namespace vellora
