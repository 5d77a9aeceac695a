#pragma once

#include "VelloraSessionCore/VoiceSession.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace vellora {

class NotesHost;

// Deletion of a voice session kept on this computer: its rows (on a
// connection of their own), then its audio folder, then the record and talk
// pages forget it. Main thread only.
namespace SessionRemoval {

// "<library folder>/VoiceSessions/<id>" for an identifier that is the
// lower-case text of a UUID; none otherwise.
std::optional<QString> audioDirectory(const VoiceSession& session, const QString& libraryDirectory);

// The record model captures it, or the local talk coordinator works on it.
bool isLive(const VoiceSession& session, NotesHost& notes);

// Throws VoiceJournalError (not on this computer, live, missing, still being
// organized), the audio leases' VoiceCaptureError (held elsewhere, or a
// redirected folder), the store's CloudError, or FileError when the folder
// could not be removed (the rows are gone by then).
// The audio leases are held until the task ends.
QCoro::Task<> remove(VoiceSession session, NotesHost& notes);

} // namespace SessionRemoval
} // namespace vellora
