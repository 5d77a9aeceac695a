// A program writing into the library folder given as its first argument.
//
// Alone, it saves notes one after the other and prints each note's key once
// its save has returned; the crash test kills it in the middle of this
// stream.
//
// With "--typing", it types into one long note: each key saves the whole
// body again, as the editor does, and its count is printed once that save
// has returned.
//
// With "--serve", it opens the library on two connections, as the
// application does (its window's and a worker's), then saves one note for
// each line read from its input, named by that line, and answers
// "saved <id>" or "refused <sentence>" once the save has returned.
#include "TypedText.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSupport/Error.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

notes::NoteInput noteNamed(const QString& name) {
    return notes::NoteInput(std::nullopt, name, QString(2000, QLatin1Char('x')), QStringList{QStringLiteral("crash")},
                            std::nullopt, std::nullopt);
}

int stream(const QString& folder) {
    vellora::LocalNotesStore store(folder);
    for (int i = 0;; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        store.create(noteNamed(QStringLiteral("Note %1").arg(i)), key);
        std::printf("%s\n", key.toUtf8().constData());
        std::fflush(stdout);
    }
}

int typing(const QString& folder) {
    vellora::LocalNotesStore store(folder);
    notes::Note note = store.create(
        notes::NoteInput(std::nullopt, QStringLiteral("Long"), typedBody(0), std::nullopt, std::nullopt, std::nullopt),
        QStringLiteral("typing"));
    for (qint64 keys = 1;; ++keys) {
        notes::NoteInput input;
        input.bodyMarkdown = typedBody(keys);
        input.baseRevision = note.revision;
        note = store.update(note.id, input, std::nullopt);
        std::printf("%lld\n", static_cast<long long>(keys));
        std::fflush(stdout);
    }
}

int serve(const QString& folder) {
    vellora::LocalNotesStore window(folder);
    vellora::LocalNotesStore worker(folder);
    try {
        window.open();
        worker.open();
    } catch (const vellora::Error& error) {
        std::printf("refused %s\n", error.description().toUtf8().constData());
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        const QString key = QString::fromStdString(line);
        try {
            std::printf("saved %s\n", window.create(noteNamed(key), key).id.toUtf8().constData());
        } catch (const vellora::Error& error) {
            std::printf("refused %s\n", error.description().toUtf8().constData());
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2) return stream(QString::fromLocal8Bit(argv[1]));
    if (argc == 3 && std::strcmp(argv[2], "--serve") == 0) return serve(QString::fromLocal8Bit(argv[1]));
    if (argc == 3 && std::strcmp(argv[2], "--typing") == 0) return typing(QString::fromLocal8Bit(argv[1]));
    return 2;
}
