/*
 * Chooses the words, symbols and actions for one session from its stored state and a few flags
 * handed in by the caller. Most functions are chains of early returns in which the first match
 * wins, so the order of the tests is part of the rule. needsAttention is the shared test behind
 * the badge, the banner and the empty transcript text, which keeps the three in agreement.
 * producedNotes stands apart: it merges the session's receipt with its change history into one
 * list of notes.
 */
#include "VelloraProduct/Presenters/Library/SessionDetailRules.h"

#include "VelloraProduct/Presenters/Library/SessionsList.h"
#include "VelloraProduct/Presenters/Window/ShortDate.h"

#include <QSet>
#include <cmath>

namespace vellora::SessionDetailRules {

namespace {
bool isTalk(const VoiceSession& session) { return session.mode == VoiceSessionMode::talk; }
bool isCancelled(const VoiceSession& session) { return session.capture == VoiceCaptureState::cancelled; }

// The pointer leads into the caller's vector and holds while that vector is unchanged; null means
// the note is not in the list.
const LibraryNote* findNote(const std::vector<LibraryNote>& notes, const QString& id) {
    for (const auto& note : notes)
        if (note.id == id) return &note;
    return nullptr;
}
} // namespace

QString kind(const VoiceSession* session) {
    return session && isTalk(*session) ? QStringLiteral("Conversation") : QStringLiteral("Voice note");
}

bool needsAttention(const VoiceSession& session) { return !isTalk(session) && !session.noteReceipt && !isCancelled(session); }

// A saved note outranks everything, even a session that is still live, and live outranks
// cancelled. After the talk test only recordings are left: a closed input means the recording was
// finished, anything else that it was interrupted.
QString statusText(const VoiceSession& session, bool live, bool hasAudio, bool noSpeech) {
    if (session.noteReceipt) return QStringLiteral("Transcribed and saved as a note");
    if (live) return QStringLiteral("In progress");
    if (isCancelled(session)) return QStringLiteral("Cancelled");
    if (isTalk(session)) return QStringLiteral("Saved conversation");
    if (session.capture == VoiceCaptureState::inputClosed)
        return noSpeech ? QStringLiteral("Recorded \u00B7 No speech detected")
                        : QStringLiteral("Recorded \u00B7 Not transcribed yet");
    return hasAudio ? QStringLiteral("Interrupted \u00B7 Audio kept") : QStringLiteral("Interrupted");
}

std::optional<Badge> badge(const VoiceSession& session, bool awaitingModel, bool helperMissing) {
    if (session.noteReceipt) return Badge{QStringLiteral("Saved"), QStringLiteral("checkmark"), QStringLiteral("success")};
    if (isCancelled(session)) return Badge{QStringLiteral("Cancelled"), {}, QStringLiteral("neutral")};
    // Waiting is tested before the general warning, since both apply to the same recordings. With
    // awaitingModel false, helperMissing has no effect.
    if (needsAttention(session) && awaitingModel)
        return Badge{rawValue(helperMissing ? SessionRowPresentation::Status::waitingForHelper
                                            : SessionRowPresentation::Status::waitingForModel),
                     QStringLiteral("arrow.down.circle"), QStringLiteral("neutral")};
    if (needsAttention(session))
        return Badge{QStringLiteral("Needs attention"), QStringLiteral("exclamationmark"), QStringLiteral("warning")};
    // What remains is a conversation that has no receipt and was not cancelled; it needs no badge.
    return std::nullopt;
}

// Rounding comes before the split into fields, so a fraction can carry over: 59.5 gives "1:00" and
// 3599.5 gives "1:00:00". Minutes are padded only once there are hours: 65 gives "1:05" and 3725
// gives "1:02:05".
QString duration(double seconds) {
    const qint64 n = static_cast<qint64>(std::round(seconds)); // halves away from zero
    if (n < 3600) return QStringLiteral("%1:%2").arg(n / 60).arg(n % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2:%3").arg(n / 3600).arg((n / 60) % 60, 2, 10, QChar(u'0')).arg(n % 60, 2, 10, QChar(u'0'));
}

// Codes are compared whole and by case, so a code with a region, such as "en-US", comes back as it
// is.
QString languageName(const QString& code) {
    static const std::pair<const char*, const char*> languages[] = {
        {"en", "English"},    {"ro", "Romanian"}, {"es", "Spanish"}, {"fr", "French"},   {"de", "German"}, {"it", "Italian"},
        {"pt", "Portuguese"}, {"ar", "Arabic"},   {"zh", "Chinese"}, {"ja", "Japanese"}, {"ko", "Korean"}, {"hi", "Hindi"},
    };
    for (const auto& [known, name] : languages)
        if (code == QLatin1String(known)) return QString::fromLatin1(name);
    return code;
}

// Audio that exists is shown even for a cancelled session; the cancelled text is for one that has
// none.
QString audioLine(const VoiceSession& session, const std::optional<SessionAudioDisplay>& audio) {
    if (audio) return duration(audio->seconds) + QStringLiteral(" \u00B7 Kept on this computer");
    if (isCancelled(session)) return QStringLiteral("None \u00B7 Cancelled before recording");
    return QStringLiteral("No audio kept");
}

QString headerLine(const QString& title, const QString& kindName, const QString& createdAt, const SessionCalendar& calendar) {
    // A session without a title of its own is titled by its kind, and the line would then say
    // "Voice note" twice, so it starts with the date instead.
    QString line = title != kindName ? kindName + QStringLiteral(" \u00B7 ") : QString();
    const auto created = SessionsList::date(createdAt);
    line += created ? VLDate::mediumDateShortTime(*created, calendar.locale, calendar.zone) : createdAt;
    return line + QStringLiteral(" \u00B7 On this computer");
}

std::optional<Banner> sessionBanner(const VoiceSession& session, const BannerInputs& in) {
    const QString warning = QStringLiteral("warning");
    const QString triangle = QStringLiteral("exclamationmark.triangle");
    // A recording whose input was closed did finish: only its note is missing.
    const QString unfinished = session.capture == VoiceCaptureState::inputClosed
                                   ? QStringLiteral("This recording was not transcribed")
                                   : QStringLiteral("This recording did not finish");
    // This comes before needsAttention and the offers below: a recording being transcribed again
    // usually has no note yet, and would otherwise be offered a second retry. The empty button
    // text goes with the "progress" action.
    if (in.retrying)
        return Banner{QStringLiteral("neutral"),
                      QStringLiteral("waveform"),
                      QStringLiteral("Retrying this recording"),
                      in.voiceStatus,
                      QStringLiteral("progress"),
                      {}};
    if (!needsAttention(session)) return std::nullopt;
    // Without audio the state of the model makes no difference, so this is settled before the
    // model is looked at, and deleting is the one action offered.
    if (!in.hasAudio)
        return Banner{warning,
                      triangle,
                      unfinished,
                      QStringLiteral("No audio was saved, so there is nothing to retry. You can delete this session."),
                      QStringLiteral("delete"),
                      QStringLiteral("Delete Session\u2026")};
    // Tested before the waiting cases: this recording was already transcribed once, so "waiting
    // for the model" would mislead. While no model is ready the action and button stay empty and
    // the banner only informs.
    if (in.noSpeech)
        return Banner{QStringLiteral("neutral"),
                      QStringLiteral("info.circle"),
                      QStringLiteral("No speech was detected"),
                      in.modelReady ? QStringLiteral("Its audio was kept on this computer; no empty note was created. Retry "
                                                     "to transcribe it again.")
                                    : QStringLiteral("Its audio was kept on this computer; no empty note was created."),
                      in.modelReady ? QStringLiteral("retry") : QString(),
                      in.modelReady ? QStringLiteral("Retry") : QString()};
    // The missing helper is the narrower case and must come before the general wait for the model,
    // which would match as well and name the wrong thing to wait for.
    if (!in.modelReady && in.awaitingModel && in.helperMissing)
        return Banner{QStringLiteral("neutral"),
                      QStringLiteral("arrow.down.circle"),
                      rawValue(SessionRowPresentation::Status::waitingForHelper),
                      QStringLiteral("Its audio is saved on this computer. It becomes a note on its own once the "
                                     "transcription helper is in place."),
                      QStringLiteral("openSettings"),
                      QStringLiteral("Open Settings")};
    if (!in.modelReady && in.awaitingModel)
        return Banner{QStringLiteral("neutral"),
                      QStringLiteral("arrow.down.circle"),
                      QStringLiteral("Waiting for the speech model"),
                      QStringLiteral("Its audio is saved on this computer. It becomes a note on its own once the "
                                     "speech model is downloaded."),
                      QStringLiteral("openSettings"),
                      QStringLiteral("Open Settings")};
    if (in.modelReady)
        return Banner{warning,
                      triangle,
                      unfinished,
                      QStringLiteral("Its audio was kept on this computer. Retry to transcribe it and save the note."),
                      QStringLiteral("retry"),
                      QStringLiteral("Retry")};
    // Here there is audio, but the model is neither ready nor awaited, so the recording will not
    // become a note on its own and the text names both steps.
    return Banner{warning,
                  triangle,
                  unfinished,
                  QStringLiteral("Its audio was kept on this computer. Set up the speech model in Settings \u2192 "
                                 "Models, then retry."),
                  QStringLiteral("openSettings"),
                  QStringLiteral("Open Settings")};
}

// The receipt's note comes first, then the changes from oldest to newest. A note created in one
// batch and updated in a later one is listed once, as created; if the first batch was undone, it
// is listed as updated.
std::vector<Produced> producedNotes(const VoiceSession& session, const std::vector<VoiceOrganizationHistoryEntry>& history,
                                    const std::vector<LibraryNote>& notes) {
    std::vector<Produced> rows;
    // Note IDs that already have a row. The receipt's note is entered too, so a later change to it
    // adds no second row.
    QSet<QString> listed;
    if (session.noteReceipt) {
        const QString& id = session.noteReceipt->noteID;
        const LibraryNote* note = findNote(notes, id);
        rows.push_back({id, note ? note->title : QStringLiteral("Note no longer in this library"),
                        QStringLiteral("Saved from this recording")});
        listed.insert(id);
    }
    // Oldest first: the history is kept newest first.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        // An undone batch is skipped before its notes are entered in `listed`, so a later batch on
        // the same note can still give it a row.
        if (entry->undo) continue;
        for (const auto& change : entry->receipt.changes) {
            if (listed.contains(change.noteID)) continue;
            listed.insert(change.noteID);
            const LibraryNote* note = findNote(notes, change.noteID);
            // The library's present title is preferred; the title in the receipt serves for a note
            // that is no longer there. A change without a previous revision is one that created
            // the note.
            rows.push_back({change.noteID, note ? note->title : change.title,
                            change.previousRevision ? QStringLiteral("Updated by this conversation")
                                                    : QStringLiteral("Created by this conversation")});
        }
    }
    return rows;
}

QString producedEmptyText(const VoiceSession& session) {
    return isTalk(session) ? QStringLiteral("This conversation has not changed any notes.")
                           : QStringLiteral("No note was saved from this session.");
}

QString transcriptEmptyText(const VoiceSession& session, bool hasAudio, const BannerInputs& in) {
    if (isCancelled(session)) return QStringLiteral("Nothing was recorded.");
    // The tests follow the order of sessionBanner, no speech, ready, awaiting, so that this text
    // and the banner tell the same story. Conversations, sessions with a note and recordings
    // without audio go on to the last line.
    if (needsAttention(session) && hasAudio) {
        if (in.noSpeech) return QStringLiteral("No speech was detected in this recording.");
        if (in.modelReady) return QStringLiteral("The transcript appears after a successful retry.");
        if (in.awaitingModel)
            return in.helperMissing ? QStringLiteral("The transcript appears once the transcription helper is in place.")
                                    : QStringLiteral("The transcript appears once the speech model is ready.");
        return QStringLiteral("The transcript appears once the speech model is set up and the recording is retried.");
    }
    return QStringLiteral("No transcript was saved.");
}

} // namespace vellora::SessionDetailRules
