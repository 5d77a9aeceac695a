/*
 * Reads and writes one change record, which may carry a whole note. Both fromJson() forms pass
 * through fromJsonValue(), and the nested note is read and written by Note's own code.
 */
#include "NotesLib/NoteChange.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

NoteChange NoteChange::fromJson(const QByteArray& json) { return fromJsonValue(detail::parseObject(json)); }

NoteChange NoteChange::fromJson(const QJsonObject& object) { return fromJsonValue(JSONValue::fromQJsonValue(object)); }

NoteChange NoteChange::fromJsonValue(const JSONValue& value) {
    const detail::ObjectReader in(value);
    NoteChange out;
    out.sequence = in.text(QLatin1String("sequence"));
    out.noteId = in.text(QLatin1String("noteId"));
    out.action = in.text(QLatin1String("action"));
    out.note = in.optionalRecord<Note>(QLatin1String("note"));
    return out;
}

QByteArray NoteChange::toJson() const {
    const NoteChange& value = *this;
    QByteArray out;
    detail::ObjectWriter w(out);
    w.text(QLatin1String("sequence"), value.sequence);
    w.text(QLatin1String("noteId"), value.noteId);
    w.text(QLatin1String("action"), value.action);
    // The note is already finished JSON, so it goes in raw instead of as a quoted text; without a
    // note the key is left out.
    if (value.note) w.raw(QLatin1String("note"), value.note->toJson());
    w.finish();
    return out;
}

bool operator==(const NoteChange& a, const NoteChange& b) {
    // Two absent notes are equal, an absent and a present one are not, and two present ones
    // compare by Note's own equality.
    return equivalentText(a.sequence, b.sequence) && equivalentText(a.noteId, b.noteId) && equivalentText(a.action, b.action)
           && a.note == b.note;
}

} // namespace notes
