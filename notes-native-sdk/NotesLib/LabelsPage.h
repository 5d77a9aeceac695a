#pragma once

#include "NotesLib/NoteLabel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace notes {

// Every label of the account.
// Reading throws JSONError for a missing, null or mistyped required member.
struct LabelsPage {
    std::vector<NoteLabel> data;

    static LabelsPage fromJson(const QByteArray& json);
    static LabelsPage fromJson(const QJsonObject& object);
    static LabelsPage fromJsonValue(const JSONValue& value);
    QByteArray toJson() const;

    friend bool operator==(const LabelsPage& a, const LabelsPage& b);
};

} // namespace notes
