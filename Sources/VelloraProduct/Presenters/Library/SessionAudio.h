#pragma once

#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"
#include "VelloraSessionCore/VoiceSession.h"

#include <optional>

namespace vellora {

class LocalNotesStore;

namespace SessionAudio {

// What a session keeps of its audio on this computer, from the committed
// checkpoints without hashing the audio again: a recording's own journal;
// for a conversation every epoch journal in "TalkAudio/" (folders named by
// lower-case UUIDs, links ignored), summed, with the language of the first
// epoch. None when nothing readable holds more than 0 bytes. Never throws.
// Reads files and the library: run it beside the window, on a connection of
// its own.
std::optional<SessionAudioDisplay> read(const VoiceSession& session, LocalNotesStore& library);

} // namespace SessionAudio
} // namespace vellora
