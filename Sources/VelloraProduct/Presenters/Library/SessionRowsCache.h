#pragma once

#include "VelloraProduct/Store/LibraryNote.h"

#include "VelloraProduct/Presenters/Library/SessionsList.h"

#include <QDate>
#include <functional>
#include <optional>

namespace vellora {

// The memo of the sessions page's day groups: rebuilt exactly when one of
// the key's fields changes. Keeps no time finer than a day, so the groups
// live through a day unchanged.
class SessionRowsCache {
public:
    struct Key {
        std::vector<VoiceSession> sessions;
        std::vector<LibraryNote> notes;
        QMap<QString, qint64> changed;
        QSet<QString> running;
        std::optional<int> waitingList; // absent while a speech model is ready
        bool helperMissing = false;     // what the waiting list waits for
        std::optional<QHash<QString, QDateTime>> dates;
        QDate day;
        QString timeZone;
        QString locale;

        Key(std::vector<VoiceSession> sessions, std::vector<LibraryNote> notes, QMap<QString, qint64> changed,
            QSet<QString> running, std::optional<int> waitingList, std::optional<QHash<QString, QDateTime>> dates,
            const QDateTime& now, const SessionCalendar& calendar);
        friend bool operator==(const Key&, const Key&) = default;
    };

    const std::vector<SessionDayGroup>& groups(const Key& key, const std::function<std::vector<SessionDayGroup>()>& build);

private:
    std::optional<Key> m_key;
    std::vector<SessionDayGroup> m_value;
};

} // namespace vellora
