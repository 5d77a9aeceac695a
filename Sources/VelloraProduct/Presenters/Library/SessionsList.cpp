/*
 * Makes rows out of local sessions and cloud recordings and sorts rows into day groups, newest
 * first. Each source has its own function that settles title, status and ending; the grouping then
 * looks only at a row's date. For local sessions one call does it all: it finds the note titles,
 * makes the rows, replaces dates where others are given and groups the result. Days are those of
 * the calendar's zone throughout.
 */
#include "VelloraProduct/Presenters/Library/SessionsList.h"

#include "VelloraProduct/Presenters/Window/ShortDate.h"
#include "VelloraSupport/InternetDateTime.h"

#include <algorithm>
#include <numeric>

namespace vellora::SessionsList {

using Row = SessionRowPresentation;

std::optional<QDateTime> date(const QString& iso) { return InternetDateTime::parseServiceTimestamp(iso); }

// Only a voice note that is unsaved, not cancelled and not running gets a status. `helperMissing`
// counts only while the session awaits the model; otherwise the status is that it needs attention.
Row local(const VoiceSession& session, const std::optional<QString>& noteTitle, int notesChanged, bool awaitingModel,
          bool running, bool helperMissing) {
    const bool talk = session.mode == VoiceSessionMode::talk;
    const bool cancelled = session.capture == VoiceCaptureState::cancelled;
    const bool saved = session.noteReceipt.has_value();
    QString title = talk ? QStringLiteral("Conversation") : QStringLiteral("Voice note");
    if (saved && noteTitle) title = *noteTitle;
    std::optional<Row::Status> status;
    if (!saved && !talk && !cancelled && !running)
        status = !awaitingModel  ? Row::Status::needsAttention
                 : helperMissing ? Row::Status::waitingForHelper
                                 : Row::Status::waitingForModel;
    // The count of changed notes is passed on for conversations alone; a voice note shows 0
    // whatever the caller gives.
    return Row(session.id, talk ? Row::Kind::conversation : Row::Kind::recording, title, talk ? notesChanged : 0, status,
               cancelled ? std::optional(Row::Ending::cancelled) : std::nullopt, date(session.createdAt));
}

Row cloudLive(const QString& id, const std::optional<QString>& noteTitle, const QString& createdAt, bool noteSaved, bool finished,
              bool transcriptEmpty) {
    // No speech needs all three: no saved note, a finished session and an empty transcript. An
    // empty transcript in an unfinished session still reads as needing attention, so a row never
    // has both a status and an ending.
    const bool noSpeech = !noteSaved && finished && transcriptEmpty;
    std::optional<Row::Status> status;
    if (!noSpeech && !noteSaved) status = Row::Status::needsAttention;
    return Row(id, Row::Kind::cloudRecording, noteTitle.value_or(QStringLiteral("Cloud voice note")), 0, status,
               noSpeech ? std::optional(Row::Ending::noSpeech) : std::nullopt, date(createdAt));
}

// Closed input without cancellation leaves the row with neither status nor ending.
Row cloudJournal(const QString& id, const QString& createdAt, bool cancelled, bool inputClosed) {
    return Row(id, Row::Kind::cloudRecording, QStringLiteral("Cloud voice note"), 0,
               cancelled || inputClosed ? std::nullopt : std::optional(Row::Status::needsAttention),
               cancelled ? std::optional(Row::Ending::cancelled) : std::nullopt, date(createdAt));
}

// Any state other than these two, an unknown one included, gives a plain row.
Row cloudRemote(const QString& id, const QString& createdAt, const QString& state) {
    return Row(id, Row::Kind::cloudRecording, QStringLiteral("Cloud voice note"), 0,
               state == QLatin1String("failed") ? std::optional(Row::Status::needsAttention) : std::nullopt,
               state == QLatin1String("cancelled") ? std::optional(Row::Ending::cancelled) : std::nullopt, date(createdAt));
}

// The zone decides the day: 23:30 UTC on 7 March is 2024-03-08 in a zone one hour ahead.
QString dayKey(const QDateTime& when, const SessionCalendar& calendar) {
    const QDate day = when.toTimeZone(calendar.zone).date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QChar(u'0'))
        .arg(day.month(), 2, 10, QChar(u'0'))
        .arg(day.day(), 2, 10, QChar(u'0'));
}

QString dayTitle(const QDateTime& when, const QDateTime& now, const SessionCalendar& calendar) {
    const QDate day = when.toTimeZone(calendar.zone).date();
    const QDateTime localNow = now.toTimeZone(calendar.zone);
    if (day == localNow.date()) return QStringLiteral("Today");
    // A day back at the same time of day, as a calendar moves it.
    if (day == localNow.addDays(-1).date()) return QStringLiteral("Yesterday");
    // The year is added as soon as it differs from the current one, however near the day: on 2
    // January, 30 December carries its year.
    const QString skeleton = day.year() == localNow.date().year() ? QStringLiteral("EEEEdMMMM") : QStringLiteral("EEEEdMMMMy");
    return VLDate::withSkeleton(when, skeleton, calendar.locale, calendar.zone);
}

// Sorts positions instead of rows, so the input stays as it is and each row is copied once into
// its group. Rows with equal dates keep their input order.
std::vector<SessionDayGroup> groups(const std::vector<Row>& rows, const QDateTime& now, const SessionCalendar& calendar) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& left = rows[a].date;
        const auto& right = rows[b].date;
        // Dated rows come before undated ones. Two undated rows compare as equal, which the sort
        // needs for a consistent order.
        if (left.has_value() != right.has_value()) return left.has_value();
        return left && *left != *right && *left > *right;
    });
    std::vector<SessionDayGroup> result;
    for (std::size_t index : order) {
        const Row& row = rows[index];
        const QString key = row.date ? dayKey(*row.date, calendar) : QStringLiteral("earlier");
        // Looking at the last group is enough, since sorting has put the rows of one day next to
        // each other and the undated ones at the end.
        if (!result.empty() && result.back().id == key) {
            result.back().rows.push_back(row);
            continue;
        }
        result.push_back({key, row.date ? dayTitle(*row.date, now, calendar) : QStringLiteral("Earlier"), {row}});
    }
    return result;
}

std::vector<SessionDayGroup> localGroups(const std::vector<VoiceSession>& sessions, const std::vector<LibraryNote>& notes,
                                         const QMap<QString, qint64>& changed, const QSet<QString>& running,
                                         const QSet<QString>& awaitingModel,
                                         const std::optional<QHash<QString, QDateTime>>& dates, const QDateTime& now,
                                         const SessionCalendar& calendar, bool helperMissing) {
    QHash<QString, QString> titles;
    titles.reserve(static_cast<qsizetype>(notes.size()));
    // When an id occurs twice, the first note's title stays.
    for (const auto& note : notes)
        if (!titles.contains(note.id)) titles.insert(note.id, note.title);
    std::vector<Row> rows;
    rows.reserve(sessions.size());
    for (const auto& session : sessions) {
        std::optional<QString> title;
        // A receipt whose note is not in `notes` leaves the title absent, and the row falls back
        // to the name of its kind.
        if (session.noteReceipt) {
            const auto found = titles.constFind(session.noteReceipt->noteID);
            if (found != titles.constEnd()) title = *found;
        }
        const qint64 count = changed.value(session.id, 0);
        // Clamped before the cast, because a count beyond the int range would otherwise change its
        // value: 3000000000 becomes INT_MAX.
        Row row = local(session, title, static_cast<int>(std::clamp<qint64>(count, 0, INT_MAX)),
                        awaitingModel.contains(session.id), running.contains(session.id), helperMissing);
        // A date given here replaces the one parsed from the session, and must do so before
        // grouping, as it decides both the row's place and its day. Sessions without an entry keep
        // their own.
        if (dates) {
            const auto pinned = dates->constFind(session.id);
            if (pinned != dates->constEnd()) row = row.dated(*pinned);
        }
        rows.push_back(std::move(row));
    }
    return groups(rows, now, calendar);
}

} // namespace vellora::SessionsList
