#pragma once

#include "VelloraProduct/Store/LocalNotesStore.h"

// The benchmarks' library: `count` notes of a heading and a short
// paragraph, every tenth pinned, each labelled "work" or "home", written in
// one transaction.
inline void fillSampleLibrary(vellora::LocalNotesStore& store, int count) {
    store.transaction([&](vellora::LocalNotesStore::Transaction& tx) {
        for (int i = 0; i < count; ++i)
            store.create(
                tx,
                notes::NoteInput(std::nullopt, QStringLiteral("Note %1").arg(i),
                                 QStringLiteral("## Heading %1\nA paragraph of a typical note body. ").arg(i).repeated(4),
                                 QStringList{i % 2 ? QStringLiteral("work") : QStringLiteral("home")}, i % 10 == 0, std::nullopt),
                QStringLiteral("n%1").arg(i));
    });
}
