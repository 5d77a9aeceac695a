#pragma once

#include "NotesLib/Note.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace notes {

// One entry of the change feed; `sequence` is a JSON string.
// Reading throws JSONError for a missing, null or mistyped required member.
struct NoteChange {
    QString sequence;
    QString noteId;
    QString action;
    std::optional<Note> note;

    static NoteChange fromJson(const QByteArray& json);
    static NoteChange fromJson(const QJsonObject& object);
    static NoteChange fromJsonValue(const JSONValue& value);
    QByteArray toJson() const;

    friend bool operator==(const NoteChange& a, const NoteChange& b);
};

} // namespace notes
