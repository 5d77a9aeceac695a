#pragma once

#include "VelloraProduct/Models/Notes/AccountPresentation.h"
#include "VelloraProduct/Models/Notes/CaptureSurface.h"
#include "VelloraProduct/Models/Recording/LevelHistory.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"
#include "VelloraProduct/Presenters/Window/CompactSession.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"
#include "VelloraProduct/Presenters/Window/ShownRecording.h"
#include "VelloraProduct/Presenters/Window/ShownTalk.h"

#include "VelloraSessionCore/VoiceSession.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

namespace vellora {

class NotesHost;

// What the window's views show where a fixture may pin it: each reading is
// the fixture's when it holds one, else the live models'. The one place
// that chooses, so that a view reads through it and never looks at the
// fixture itself. It keeps references, so it lives no longer than the
// statement or function that asked for it.
class ShownReadings {
public:
    ShownReadings(NotesHost& model, const NotesWindowFixture& fixture) : m_model(model), m_fixture(fixture) {}

    ShownRecording recording() const;
    ShownTalk talk() const;
    // The cloud recording's pinned stage, if any: the views then show it
    // without the account's banners and start nothing.
    const CloudRecordStage* pinnedCloudRecord() const noexcept {
        return m_fixture.cloudRecord ? &*m_fixture.cloudRecord : nullptr;
    }
    // The running recording or conversation, as the chip and the compact
    // window show it.
    std::optional<CompactSessionState> session() const;
    // The capture surface: a pinned recording shows its own.
    CaptureSurface captureSurface() const;
    // Whether a cloud recording is under way; not beside a pinned recording.
    bool cloudRecordActive() const;
    // A pinned conversation is always available and has no problem to tell.
    TalkAvailability::State talkAvailability() const;
    bool talkAvailabilityProblem() const;
    bool talkHasLines() const;

    // The running turn as the compact window shows it: the levels and the
    // words of the recording or conversation of `running`.
    struct Turn {
        LevelHistory levels;
        QString finalWords;
        QString partialWords;
    };
    Turn turn(const std::optional<CompactSessionState>& running) const;

    // A pinned account keeps the sign-in landing away and is never reloaded.
    bool accountPinned() const noexcept { return m_fixture.account.has_value(); }
    AccountPresentation account() const;
    // The library is on this computer, unless the fixture shows the cloud's.
    bool isLocal() const;

    // The microphone permission: the pinned one, else `measured`; its name
    // for the views ("" when it is measured).
    MicrophoneAccess microphone(MicrophoneAccess measured) const { return m_fixture.microphoneAccess().value_or(measured); }
    QString microphoneName() const { return m_fixture.microphoneName(); }

    // A pinned first-run guide: shown from its step, never measured or checked.
    const PinnedOnboarding* pinnedOnboarding() const noexcept { return m_fixture.onboarding.get(); }

    // The window's first values: the account menu pinned open, the Talk
    // side panel's width (the pinned one, else the stored one) and whether
    // the first-run guide shows (pinned, else while the stored guide is
    // unfinished).
    bool accountMenuOpen() const noexcept { return m_fixture.accountMenuOpen; }
    double talkPanelWidth() const;
    bool onboardingUnfinished() const;
    // A pinned toast shows from the start and never times out.
    const std::optional<QString>& pinnedToast() const noexcept { return m_fixture.toast; }

    // What is known of a kept session's audio: what was read of it beside
    // the window, unless pinned.
    std::optional<SessionAudioDisplay> sessionAudio(std::optional<SessionAudioDisplay> read) const;
    // The sessions page's creation dates by session identifier, when pinned.
    const std::optional<QHash<QString, QDateTime>>& sessionDates() const noexcept { return m_fixture.sessionDates; }

private:
    NotesHost& m_model;
    const NotesWindowFixture& m_fixture;
};

} // namespace vellora
