#pragma once

#include "NotesLib/Note.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace notes {

// A note as a listing keeps it: `note` holds every member but the body and
// the texts a list seldom reads, which are kept as their UTF-8 bytes here
// (left empty and absent in `note`). A text read without escapes shares the
// bytes of the payload it was read from: copy it before that goes.
struct NoteBytes {
    Note note{};
    QByteArray body{};
    QByteArray contentHash{};
    std::optional<QByteArray> clientId{};
    std::optional<QByteArray> slug{};
    std::optional<QByteArray> deletedAt{};
    QByteArray createdAt{};
    QByteArray updatedAt{};
};

// Reads many notes one after another, each text that they repeat (tenant,
// source, labels and whole label lists) kept once and shared by Qt's
// implicit sharing instead of each note holding its own copy. Plain ASCII
// texts are found by their bytes, before any conversion. Decodes exactly as
// Note::fromJson. Used on one thread.
class NoteTextPool {
public:
    // Throws JSONError as Note::fromJson does.
    Note note(const QByteArray& json);
    // As note(), without converting the texts of NoteBytes to UTF-16; the
    // same checks and errors.
    NoteBytes noteBytes(const QByteArray& json);

    QString plain(QByteArrayView latin1);
    QString text(QString value);
    QStringList texts(QStringList values);

private:
    QHash<QByteArray, QString> m_plain;
    // The last plain texts met: a note's tenant, source and labels mostly
    // repeat those of the note before, found without hashing.
    struct Recent {
        QByteArray key;
        QString value;
    };
    Recent m_recent[4];
    int m_nextRecent = 0;
    QSet<QString> m_texts;
    QList<QStringList> m_lists; // few: a library has few label sets
};

} // namespace notes
