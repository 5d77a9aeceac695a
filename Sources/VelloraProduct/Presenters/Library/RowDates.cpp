#include "VelloraProduct/Presenters/Library/RowDates.h"

#include "VelloraProduct/Presenters/Window/ShortDate.h"

#include <QTimeZone>

namespace vellora {

QString RowDates::of(const LibraryNote& note, const QDateTime& now) {
    const auto instant = note.updatedInstant();
    if (!instant) return VLDate::shortDate(note.updatedAt(), now);
    // A list scrolled through a large library meets many stamps: past this
    // many, the texts are made again as they are asked for.
    constexpr qsizetype mostTexts = 4096;
    const qint64 at = now.toMSecsSinceEpoch();
    if (at < m_dayStart || at >= m_dayEnd || m_texts.size() >= mostTexts) {
        m_texts.clear();
        m_zone = QTimeZone::systemTimeZone();
        const QDate today = now.toTimeZone(m_zone).date();
        m_dayStart = QDateTime(today, QTime(0, 0), m_zone).toMSecsSinceEpoch();
        m_dayEnd = QDateTime(today.addDays(1), QTime(0, 0), m_zone).toMSecsSinceEpoch();
    }
    const auto kept = m_texts.constFind(*instant);
    if (kept != m_texts.cend()) return *kept;
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(*instant, QTimeZone::utc());
    return *m_texts.insert(*instant, VLDate::shortDate(stamp, now, QLocale(), m_zone));
}

} // namespace vellora
