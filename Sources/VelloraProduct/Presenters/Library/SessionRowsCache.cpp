/*
 * Keeps the last built groups with the key they were built from, and builds again when a different
 * key comes.
 */
#include "VelloraProduct/Presenters/Library/SessionRowsCache.h"

namespace vellora {

// `now` is cut to its day in the calendar's zone, so keys made at 09:00 and 17:00 can be equal.
SessionRowsCache::Key::Key(std::vector<VoiceSession> sessions, std::vector<LibraryNote> notes, QMap<QString, qint64> changed,
                           QSet<QString> running, std::optional<int> waitingList, std::optional<QHash<QString, QDateTime>> dates,
                           const QDateTime& now, const SessionCalendar& calendar)
    : sessions(std::move(sessions)), notes(std::move(notes)), changed(std::move(changed)), running(std::move(running)),
      waitingList(waitingList), dates(std::move(dates)), day(now.toTimeZone(calendar.zone).date()),
      timeZone(QString::fromLatin1(calendar.zone.id())), locale(calendar.locale.name()) {}

const std::vector<SessionDayGroup>& SessionRowsCache::groups(const Key& key,
                                                             const std::function<std::vector<SessionDayGroup>()>& build) {
    if (m_key && *m_key == key) return m_value;
    // Building comes before storing the key: if `build` throws, the old key still matches the old
    // groups. The returned reference shows the new groups after a rebuild.
    m_value = build();
    m_key = key;
    return m_value;
}

} // namespace vellora
