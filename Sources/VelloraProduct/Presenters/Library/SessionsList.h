#pragma once

#include "VelloraProduct/Presenters/Library/SessionRowPresentation.h"

#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraSessionCore/VoiceSession.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <vector>

namespace vellora {

// A titled calendar day of session rows, newest first; "earlier" holds the
// rows without a date.
struct SessionDayGroup {
    QString id;
    QString title;
    std::vector<SessionRowPresentation> rows;
    friend bool operator==(const SessionDayGroup&, const SessionDayGroup&) = default;
};

// The builders of session rows from what their callers hold, and the day
// grouping of the rows. Pure functions of their arguments; main thread.
namespace SessionsList {

// An ISO 8601 internet date-time, with fractional seconds first, then
// without; none for anything else.
std::optional<QDateTime> date(const QString& iso);

// `helperMissing`: the speech model is installed, so a waiting recording
// waits for the transcription helper.
SessionRowPresentation local(const VoiceSession& session, const std::optional<QString>& noteTitle, int notesChanged,
                             bool awaitingModel, bool running, bool helperMissing = false);
SessionRowPresentation cloudLive(const QString& id, const std::optional<QString>& noteTitle, const QString& createdAt,
                                 bool noteSaved, bool finished, bool transcriptEmpty);
SessionRowPresentation cloudJournal(const QString& id, const QString& createdAt, bool cancelled, bool inputClosed);
SessionRowPresentation cloudRemote(const QString& id, const QString& createdAt, const QString& state);

// "2025-03-03": the date's calendar day in the calendar's zone.
QString dayKey(const QDateTime& date, const SessionCalendar& calendar);
// "Today", "Yesterday", or the weekday, day and month (and the year when it
// is not now's year) in the locale's words and order.
QString dayTitle(const QDateTime& date, const QDateTime& now, const SessionCalendar& calendar);
// Newest first (equal instants and undated rows keep their input order),
// one group per day, the undated last under "Earlier".
std::vector<SessionDayGroup> groups(const std::vector<SessionRowPresentation>& rows, const QDateTime& now,
                                    const SessionCalendar& calendar);

// The day groups of the sessions of this computer. `dates` (a fixture's)
// replaces the dates of the sessions it names.
std::vector<SessionDayGroup> localGroups(const std::vector<VoiceSession>& sessions, const std::vector<LibraryNote>& notes,
                                         const QMap<QString, qint64>& changed, const QSet<QString>& running,
                                         const QSet<QString>& awaitingModel,
                                         const std::optional<QHash<QString, QDateTime>>& dates, const QDateTime& now,
                                         const SessionCalendar& calendar, bool helperMissing = false);

} // namespace SessionsList
} // namespace vellora
