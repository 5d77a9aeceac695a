#pragma once

#include "VelloraProduct/Store/LibraryNote.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>

namespace vellora {

// The short dates a list shows beside its rows, each made once per instant
// and day: formatting a date through the time zone and ICU costs far more
// than finding it again, and a list re-reads its rows' dates at every
// change. The texts are those of VLDate::shortDate of the notes' update
// stamps, in the system's zone and the default locale; a stamp that reads
// as an instant is shown from that instant alone. They are made again once
// `now` is on another day.
class RowDates {
public:
    QString of(const LibraryNote& note, const QDateTime& now);

private:
    QHash<qint64, QString> m_texts;
    // The system's zone when the day began: asking for it looks at the
    // system's files each time.
    QTimeZone m_zone;
    // The UTC milliseconds of the local day the texts were made on: [start, end).
    qint64 m_dayStart = 0;
    qint64 m_dayEnd = 0;
};

} // namespace vellora
