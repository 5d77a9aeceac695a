#pragma once

#include "SampleNotes.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QDateTime>
#include <memory>

// The clock of the store that fills the sample library: each reading is a
// few minutes before the last, so that 100,000 notes span today, yesterday,
// the rest of the year and the years before, as a user's library does, and
// a list of them shows each kind of date.
inline vellora::LocalNotesStore::Clock sampleLibraryClock() {
    const QDateTime start = QDateTime::currentDateTimeUtc();
    auto readings = std::make_shared<qint64>(0);
    return [start, readings] { return start.addSecs(-7 * 60 * (*readings)++); };
}

// The benchmarks' library: `count` notes of a heading and a short
// paragraph, every tenth pinned, each labelled "work" or "home", written in
// one transaction (by a store on sampleLibraryClock(), dated as a user's).
inline void fillSampleLibrary(vellora::LocalNotesStore& store, int count) {
    store.transaction([&](vellora::LocalNotesStore::Transaction& tx) {
        for (int i = 0; i < count; ++i)
            store.create(tx,
                         notes::NoteInput(std::nullopt, sampleNoteTitle(i), sampleNoteBody(i),
                                          QStringList{i % 2 ? QStringLiteral("work") : QStringLiteral("home")}, i % 10 == 0,
                                          std::nullopt),
                         QStringLiteral("n%1").arg(i));
    });
}
