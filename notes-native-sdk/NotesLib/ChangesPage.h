#pragma once

#include "NotesLib/NoteChange.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace notes {

// One page of the change feed; unlike NotesPage its cursor is required.
// Reading throws JSONError for a missing, null or mistyped required member.
struct ChangesPage {
    std::vector<NoteChange> changes;
    QString cursor;
    bool hasMore = false;

    static ChangesPage fromJson(const QByteArray& json);
    static ChangesPage fromJson(const QJsonObject& object);
    static ChangesPage fromJsonValue(const JSONValue& value);
    QByteArray toJson() const;

    friend bool operator==(const ChangesPage& a, const ChangesPage& b);
};

} // namespace notes
