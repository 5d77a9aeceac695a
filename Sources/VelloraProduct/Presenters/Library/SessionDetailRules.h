#pragma once

#include "VelloraProduct/Presenters/Library/SessionRowPresentation.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"

#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"
#include "VelloraSessionCore/VoiceSession.h"

#include <QString>
#include <optional>
#include <vector>

namespace vellora {

// What the session detail page shows of one session of this computer: its
// texts, badge, banners and produced notes. Pure functions.
namespace SessionDetailRules {

// "Conversation" or "Voice note" (also without a session).
QString kind(const VoiceSession* session);
// A recording without a note that was not cancelled.
bool needsAttention(const VoiceSession& session);
// `noSpeech`: its last transcription found no speech.
QString statusText(const VoiceSession& session, bool live, bool hasAudio, bool noSpeech = false);

struct Badge {
    QString text;
    QString symbol; // empty: none
    QString tone;   // "success", "neutral", "warning"
    friend bool operator==(const Badge&, const Badge&) = default;
};
// A recording waiting for the speech model says so, in the sessions list's
// words, rather than that it needs attention.
std::optional<Badge> badge(const VoiceSession& session, bool awaitingModel = false, bool helperMissing = false);

// Whole seconds, halves away from zero: "1:05", "1:00:00".
QString duration(double seconds);
// The name of a spoken language of the picker; other codes unchanged.
QString languageName(const QString& code);
QString audioLine(const VoiceSession& session, const std::optional<SessionAudioDisplay>& audio);

// The line under the title: the kind (unless it is the title), the creation
// time (the stored text when it does not parse) and " · On this computer".
QString headerLine(const QString& title, const QString& kind, const QString& createdAt, const SessionCalendar& calendar);

// The session banner below the header. `action`: "progress", "delete",
// "openSettings" or "retry".
struct Banner {
    QString tone;
    QString symbol;
    QString title;
    QString message;
    QString action;
    QString button;
    friend bool operator==(const Banner&, const Banner&) = default;
};
struct BannerInputs {
    bool retrying = false;
    bool hasAudio = false;
    bool modelReady = false;
    bool awaitingModel = false;
    QString voiceStatus;
    // The model is installed but the transcription helper is not: a waiting
    // recording waits for the helper.
    bool helperMissing = false;
    // Its last transcription found no speech.
    bool noSpeech = false;
};
std::optional<Banner> sessionBanner(const VoiceSession& session, const BannerInputs& inputs);

// The notes a session saved, created or changed, each once, described by
// the oldest change still in effect; undone batches count for nothing.
struct Produced {
    QString id;
    QString title;
    QString detail;
    friend bool operator==(const Produced&, const Produced&) = default;
};
std::vector<Produced> producedNotes(const VoiceSession& session, const std::vector<VoiceOrganizationHistoryEntry>& history,
                                    const std::vector<LibraryNote>& notes);
QString producedEmptyText(const VoiceSession& session);
// Names the step that brings the transcript only where the page offers it.
QString transcriptEmptyText(const VoiceSession& session, bool hasAudio, const BannerInputs& inputs);
// As with a ready speech model, which offers Retry.
inline QString transcriptEmptyText(const VoiceSession& session, bool hasAudio) {
    BannerInputs ready;
    ready.modelReady = true;
    return transcriptEmptyText(session, hasAudio, ready);
}

} // namespace SessionDetailRules
} // namespace vellora
