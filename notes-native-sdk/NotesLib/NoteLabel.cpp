/*
 * Reads and writes a name with its count. Both fromJson() forms lead to fromJsonValue(), which
 * requires both members, and toJson() writes them under the same keys.
 */
#include "NotesLib/NoteLabel.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

NoteLabel NoteLabel::fromJson(const QByteArray& json) { return fromJsonValue(detail::parseObject(json)); }

NoteLabel NoteLabel::fromJson(const QJsonObject& object) { return fromJsonValue(JSONValue::fromQJsonValue(object)); }

NoteLabel NoteLabel::fromJsonValue(const JSONValue& value) {
    const detail::ObjectReader in(value);
    NoteLabel out;
    out.name = in.text(QLatin1String("name"));
    out.count = in.integer(QLatin1String("count"));
    return out;
}

QByteArray NoteLabel::toJson() const {
    const NoteLabel& value = *this;
    QByteArray out;
    detail::ObjectWriter w(out);
    w.text(QLatin1String("name"), value.name);
    w.integer(QLatin1String("count"), value.count);
    w.finish();
    return out;
}

// The count takes part too: the same name with counts 2 and 3 gives unequal labels, although the
// name alone identifies one.
bool operator==(const NoteLabel& a, const NoteLabel& b) { return equivalentText(a.name, b.name) && a.count == b.count; }

} // namespace notes
