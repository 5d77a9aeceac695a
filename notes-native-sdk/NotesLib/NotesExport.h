#pragma once

#include "NotesLib/Note.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace notes {

// An export of the account's notes.
// Reading throws JSONError for a missing, null or mistyped required member.
struct NotesExport {
    QString exportId;
    std::vector<Note> notes;

    static NotesExport fromJson(const QByteArray& json);
    static NotesExport fromJson(const QJsonObject& object);
    static NotesExport fromJsonValue(const JSONValue& value);
    QByteArray toJson() const;

    friend bool operator==(const NotesExport& a, const NotesExport& b);
};

} // namespace notes
