#pragma once

#include "NotesLib/Note.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace notes {

// One page of the note list; nextCursor names the next page.
// Reading throws JSONError for a missing, null or mistyped required member.
struct NotesPage {
    std::vector<Note> data;
    std::optional<QString> nextCursor;
    bool hasMore = false;

    static NotesPage fromJson(const QByteArray& json);
    static NotesPage fromJson(const QJsonObject& object);
    static NotesPage fromJsonValue(const JSONValue& value);
    QByteArray toJson() const;

    friend bool operator==(const NotesPage& a, const NotesPage& b);
};

} // namespace notes
