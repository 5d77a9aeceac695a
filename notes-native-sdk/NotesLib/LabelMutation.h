#pragma once

#include "NotesLib/JSONValue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace notes {

// The count the service reports for renaming or removing a label.
// Reading throws JSONError for a missing, null or mistyped required member.
struct LabelMutation {
    qint64 updated = 0;

    static LabelMutation fromJson(const QByteArray& json);
    static LabelMutation fromJson(const QJsonObject& object);
    static LabelMutation fromJsonValue(const JSONValue& value);
    QByteArray toJson() const;

    friend bool operator==(const LabelMutation& a, const LabelMutation& b);
};

} // namespace notes
