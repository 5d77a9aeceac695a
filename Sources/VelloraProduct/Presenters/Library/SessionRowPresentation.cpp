/*
 * Turns the plain values of one session row into what is shown and read aloud. The texts are
 * worked out on each call, and those that involve the time take the calendar from the caller, so a
 * row holds nothing that depends on zone or locale.
 */
#include "VelloraProduct/Presenters/Library/SessionRowPresentation.h"

#include "VelloraProduct/Presenters/Window/ShortDate.h"

#include <QStringList>
#include <algorithm>

namespace vellora {

// A negative count becomes 0 here, but the field is public and a later write is not checked.
SessionRowPresentation::SessionRowPresentation(QString id, Kind kind, QString title, int notesChanged,
                                               std::optional<Status> status, std::optional<Ending> ending,
                                               std::optional<QDateTime> date)
    : id(std::move(id)), kind(kind), title(std::move(title)), notesChanged(std::max(0, notesChanged)), status(status),
      ending(ending), date(std::move(date)) {}

QString SessionRowPresentation::symbol() const {
    switch (kind) {
    case Kind::recording:
        return QStringLiteral("waveform");
    case Kind::conversation:
        return QStringLiteral("bubble.left.and.bubble.right");
    case Kind::cloudRecording:
        return QStringLiteral("cloud");
    }
    return {};
}

QString SessionRowPresentation::kindName() const {
    switch (kind) {
    case Kind::recording:
        return QStringLiteral("Voice note");
    case Kind::conversation:
        return QStringLiteral("Conversation");
    case Kind::cloudRecording:
        return QStringLiteral("Cloud voice note");
    }
    return {};
}

namespace {
QString countChanged(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" note changed") : QStringLiteral(" notes changed"));
}
} // namespace

// Gives no text for 0, so a caller can leave the separator dot out along with the count.
std::optional<QString> SessionRowPresentation::changeSummary() const {
    if (notesChanged < 1) return std::nullopt;
    return QStringLiteral("\u00B7 ") + countChanged(notesChanged);
}

// The zone is applied before the time is taken: 13:30 UTC reads as 15:30 in a zone two hours
// ahead.
QString SessionRowPresentation::time(const SessionCalendar& calendar) const {
    if (!date) return {};
    return VLDate::shortTime(date->toTimeZone(calendar.zone).time(), calendar.locale);
}

QString SessionRowPresentation::accessibilityLabel(const SessionCalendar& calendar) const {
    QStringList parts{title};
    // An untitled row already bears its kind as title, and this keeps it from being read twice. A
    // recording titled Groceries that needs attention, without a date, gives "Groceries, voice
    // note, Needs attention".
    if (title != kindName()) parts << kindName().toLower();
    if (notesChanged >= 1) parts << countChanged(notesChanged);
    if (status) parts << rawValue(*status);
    if (ending) parts << rawValue(*ending);
    if (const QString shown = time(calendar); !shown.isEmpty()) parts << shown;
    return parts.join(QStringLiteral(", "));
}

SessionRowPresentation SessionRowPresentation::dated(const QDateTime& when) const {
    SessionRowPresentation copy = *this;
    copy.date = when;
    return copy;
}

} // namespace vellora
