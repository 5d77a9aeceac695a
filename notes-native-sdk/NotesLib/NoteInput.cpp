/*
 * Writes a partial note as JSON, testing each optional field so that only the set ones produce a
 * key.
 */
#include "NotesLib/NoteInput.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

QByteArray NoteInput::toJson() const {
    QByteArray out;
    detail::ObjectWriter w(out);
    if (clientId) w.text(QLatin1String("clientId"), *clientId);
    if (slug) w.text(QLatin1String("slug"), *slug);
    if (title) w.text(QLatin1String("title"), *title);
    if (bodyMarkdown) w.text(QLatin1String("bodyMarkdown"), *bodyMarkdown);
    if (frontmatterJson) w.object(QLatin1String("frontmatterJson"), *frontmatterJson);
    // Written as a JSON value, not a text, so that a set folder can be null: JSONValue() sends the
    // key with null, while an unset field sends no key.
    if (folder) w.value(QLatin1String("folder"), *folder);
    // A list that is set but empty still writes its key, unlike an unset one.
    if (labels) w.texts(QLatin1String("labels"), *labels);
    if (pinned) w.boolean(QLatin1String("pinned"), *pinned);
    if (archived) w.boolean(QLatin1String("archived"), *archived);
    if (source) w.text(QLatin1String("source"), *source);
    if (agentProvenanceJson) w.object(QLatin1String("agentProvenanceJson"), *agentProvenanceJson);
    if (baseRevision) w.integer(QLatin1String("baseRevision"), *baseRevision);
    w.finish();
    return out;
}

JSONValue NoteInput::toJsonValue() const { return JSONValue::fromJson(toJson()); }

} // namespace notes
