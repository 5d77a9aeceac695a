#pragma once

#include "NotesLib/JSONValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace notes {

// The partial note that a create or an update sends. Every field is
// optional; an unset field is not written. Only `folder` can be sent as a
// JSON null: set it to JSONValue() for that, leave it unset to send no key.
// It is only ever written, never read.
struct NoteInput {
    NoteInput() = default;
    // The form in which the models and the stores build their inputs; the
    // other six fields stay unset.
    NoteInput(std::optional<QString> clientId, std::optional<QString> title, std::optional<QString> bodyMarkdown,
              std::optional<QStringList> labels, std::optional<bool> pinned, std::optional<qint64> baseRevision)
        : clientId(std::move(clientId)), title(std::move(title)), bodyMarkdown(std::move(bodyMarkdown)),
          labels(std::move(labels)), pinned(pinned), baseRevision(baseRevision) {}

    std::optional<QString> clientId;
    std::optional<QString> slug;
    std::optional<QString> title;
    std::optional<QString> bodyMarkdown;
    std::optional<JSONValue::Object> frontmatterJson;
    std::optional<JSONValue> folder;
    std::optional<QStringList> labels;
    std::optional<bool> pinned;
    std::optional<bool> archived;
    std::optional<QString> source;
    std::optional<JSONValue::Object> agentProvenanceJson;
    std::optional<qint64> baseRevision;

    // Compact JSON with the set fields in declaration order. Throws JSONError
    // when a JSONValue inside holds a number that is not finite.
    QByteArray toJson() const;
    JSONValue toJsonValue() const;
};

} // namespace notes
