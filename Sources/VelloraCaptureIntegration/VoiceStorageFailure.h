#pragma once

#include <QString>

#include <exception>

namespace vellora {

// When a recording's storage failed: before any audio was kept, while audio
// was being kept, or while the kept audio was made into a note.
enum class VoiceStorageMoment { starting, recording, finishing };

// The sentence a recording's failure shows. A full disk and a library folder
// this process may not write are said as what the user can do, never with a
// file's name or the system's own words; any other error keeps its sentence.
QString voiceStorageFailureSentence(const std::exception& error, VoiceStorageMoment moment);

} // namespace vellora
