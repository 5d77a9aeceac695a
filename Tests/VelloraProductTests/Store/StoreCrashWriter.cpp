// Saves notes into the library folder given as its argument, one after the
// other, and prints each note's key once its save has returned. The crash test
// kills it in the middle of this stream.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    vellora::LocalNotesStore store(QString::fromLocal8Bit(argv[1]));
    for (int i = 0;; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        notes::NoteInput input(std::nullopt, QStringLiteral("Note %1").arg(i), QString(2000, QLatin1Char('x')),
                               QStringList{QStringLiteral("crash")}, std::nullopt, std::nullopt);
        store.create(input, key);
        std::printf("%s\n", key.toUtf8().constData());
        std::fflush(stdout);
    }
}
