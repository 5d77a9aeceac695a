#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraProduct/Models/Recording/LevelHistory.h"
#include "VelloraProduct/Models/Recording/VoiceCapturePhase.h"
#include "VelloraProduct/Models/Talk/CloudTalkPhase.h"
#include "VelloraProduct/Models/Talk/TalkConversationRecords.h"
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

struct PinnedOnboarding;

// The stage a cloud recording shows, as far as the window needs it.
struct CloudRecordStage {
    enum class Phase { idle, preparing, capturing, uploading, working, processing, saved, attention, cancelled };
    Phase phase = Phase::idle;
    QString timer;
    QString status;
    LevelHistory levels;
    QString transcript{};
    QString provisional{};
    bool notesSaved = false;
    bool canStart = false;
};

// What is known of a kept session's audio, for the session detail page.
struct SessionAudioDisplay {
    double seconds = 0;
    QString language;
};

// Forced display state: every present value is shown instead of the live
// models'. Empty in the running application, so every view follows the
// models; tests and artefacts pin states with it.
struct NotesWindowFixture {
    struct Record {
        VoiceCapturePhase::Value phase = VoiceCapturePhase::Value::ready;
        QString timer;
        QString status;
        LevelHistory levels{};
        QString transcript{};
        QString preview{};
        bool modelReady = false;
    };
    struct Talk {
        CloudTalkPhase::Value phase = CloudTalkPhase::Value::idle;
        QString timer;
        QString status;
        double level = 0;
        bool muted = false;
        bool working = false;
        bool speaking = false;
        // The conversation's lines by speaker and text, and its changes.
        struct Turn {
            VoiceTranscriptSpeaker speaker = VoiceTranscriptSpeaker::user;
            QString text;
        };
        std::vector<Turn> turns{};
        std::vector<TalkChange> changes{};
        std::optional<QString> receipt{};

        // The turns as the conversation's lines, numbered from 1.
        std::vector<TalkLine> lines() const {
            std::vector<TalkLine> lines;
            for (const Turn& turn : turns) lines.emplace_back(int(lines.size()) + 1, turn.speaker, turn.text);
            return lines;
        }
    };
    enum class Microphone { allowed, notRequested, denied };
    struct Account {
        bool signedIn = false;
        QString name;
        std::optional<QString> email;
        bool isPro = false;
        QString usage;
    };

    std::optional<CloudRecordStage> cloudRecord;
    std::optional<Account> account;
    bool accountMenuOpen = false;
    std::optional<QString> toast;
    bool cloudLibrary = false;
    bool noteHistoryExpanded = false;
    std::optional<double> talkPanelWidth;
    std::optional<Record> record;
    std::optional<Talk> talk;
    std::optional<Microphone> microphone;
    // A forced first-run guide. Only the guide reads its state, so the
    // window holds it without knowing its type; it never changes once pinned.
    std::shared_ptr<const PinnedOnboarding> onboarding;
    std::optional<SessionAudioDisplay> sessionAudio;
    // Creation dates of the sessions page's rows by session identifier.
    std::optional<QHash<QString, QDateTime>> sessionDates;

    // The pinned microphone permission, as the capture integration tells it
    // and by the name the views give it ("allowed", "notRequested",
    // "denied"); none (and "") when the permission is read from the system.
    std::optional<MicrophoneAccess> microphoneAccess() const;
    QString microphoneName() const;
};

} // namespace vellora
