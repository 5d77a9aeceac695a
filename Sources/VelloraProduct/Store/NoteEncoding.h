#pragma once

// Private to the store's sources: notes as the library keeps them. A note is
// a notes::Note value everywhere in the store; JSON appears only where a row
// is read or written (the note record's plain encoding), in a conflict's
// details and in the export.

#include "NotesLib/Note.h"
#include "NotesLib/NoteInput.h"
#include "NotesLib/NoteLabel.h"
#include "NotesLib/NoteTextPool.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace vellora::store {

// The row text of a note and back; a row that is not a valid note is the
// note reader's own error.
qsizetype noteTextBytes(const notes::Note& note);
notes::Note noteFromText(const QString& text);
// From the row's UTF-8 bytes without a copy of the text.
notes::Note noteFromBytes(const QByteArray& bytes);

// The note as a JSON object and back (a conflict's details, the export,
// the snapshots inside a stored batch).
QJsonObject noteObject(const notes::Note& note);
notes::Note noteFromObject(const QJsonObject& object);

// The folder of a new note from its input: a text, or none for an absent or
// null folder; another kind fails as the note reader fails on it.
std::optional<QString> noteFolder(const notes::Note& note, const std::optional<notes::JSONValue>& folder);

// As noteFromBytes, for the rows of one listing: the texts that many notes
// repeat (tenant, source, labels) are read once and shared through `pool`.
notes::Note noteFromBytes(const QByteArray& bytes, notes::NoteTextPool& pool);

// Inputs of the notes the store creates from voice sessions.
notes::NoteInput noteInput(const QString& title, const QString& body, const std::optional<QStringList>& labels);
void setProvenance(notes::NoteInput& input, const QJsonObject& provenance);
notes::NoteLabel noteLabel(const QString& name, qint64 count);

} // namespace vellora::store
