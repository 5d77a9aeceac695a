#pragma once

#include "NotesLib/JSONValue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace notes {

// A note as the notes service keeps it. Timestamps are the service's texts,
// neither parsed nor formatted here. Reading requires every non-optional
// member to be present, non-null and of its kind; optional members may be
// missing or null; unknown members are ignored. Writing leaves absent
// optional members out and never writes null.
struct Note {
    QString id;
    QString tenantId;
    std::optional<QString> clientId;
    std::optional<QString> slug;
    QString title;
    QString bodyMarkdown;
    JSONValue::Object frontmatterJson;
    std::optional<QString> folder;
    QStringList labels;
    bool pinned = false;
    bool archived = false;
    qint64 revision = 0;
    QString contentHash;
    QString source;
    JSONValue::Object agentProvenanceJson;
    std::optional<QString> deletedAt;
    QString createdAt;
    QString updatedAt;

    // True exactly when deletedAt is present, whatever its text.
    bool isDeleted() const noexcept { return deletedAt.has_value(); }

    // Each throws JSONError when the input is not a valid note.
    static Note fromJson(const QByteArray& json);
    static Note fromJson(const QJsonObject& object);
    static Note fromJsonValue(const JSONValue& value);

    // Compact JSON with the members in declaration order.
    QByteArray toJson() const;
    JSONValue toJsonValue() const;

    // All eighteen fields equal; texts by canonical equivalence, labels in
    // order, the two objects without regard to member order.
    friend bool operator==(const Note& a, const Note& b);
};

} // namespace notes
