#pragma once

#include "NotesLib/JSONValue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace notes {

// The answer to deleting a note.
// Reading throws JSONError for a missing, null or mistyped required member.
struct NoteDeletion {
    bool deleted = false;
    QString id;
    qint64 revision = 0;

    static NoteDeletion fromJson(const QByteArray& json);
    static NoteDeletion fromJson(const QJsonObject& object);
    static NoteDeletion fromJsonValue(const JSONValue& value);
    QByteArray toJson() const;

    friend bool operator==(const NoteDeletion& a, const NoteDeletion& b);
};

} // namespace notes
