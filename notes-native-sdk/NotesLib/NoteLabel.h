#pragma once

#include "NotesLib/JSONValue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace notes {

// A label and the number of notes that carry it; identified by its name.
// Reading throws JSONError for a missing, null or mistyped required member.
struct NoteLabel {
    QString name;
    qint64 count = 0;

    static NoteLabel fromJson(const QByteArray& json);
    static NoteLabel fromJson(const QJsonObject& object);
    static NoteLabel fromJsonValue(const JSONValue& value);
    QByteArray toJson() const;

    friend bool operator==(const NoteLabel& a, const NoteLabel& b);
};

} // namespace notes
