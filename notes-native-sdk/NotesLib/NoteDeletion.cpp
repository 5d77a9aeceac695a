/*
 * Reads and writes a flat record of a flag, an id and a revision. Both fromJson() forms convert to
 * a JSONValue and share fromJsonValue(), whose keys must stay the same as those in toJson() for a
 * record to survive the round trip.
 */
#include "NotesLib/NoteDeletion.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

NoteDeletion NoteDeletion::fromJson(const QByteArray& json) { return fromJsonValue(detail::parseObject(json)); }

NoteDeletion NoteDeletion::fromJson(const QJsonObject& object) { return fromJsonValue(JSONValue::fromQJsonValue(object)); }

NoteDeletion NoteDeletion::fromJsonValue(const JSONValue& value) {
    const detail::ObjectReader in(value);
    NoteDeletion out;
    out.deleted = in.boolean(QLatin1String("deleted"));
    out.id = in.text(QLatin1String("id"));
    out.revision = in.integer(QLatin1String("revision"));
    return out;
}

QByteArray NoteDeletion::toJson() const {
    const NoteDeletion& value = *this;
    QByteArray out;
    detail::ObjectWriter w(out);
    w.boolean(QLatin1String("deleted"), value.deleted);
    w.text(QLatin1String("id"), value.id);
    w.integer(QLatin1String("revision"), value.revision);
    w.finish();
    return out;
}

bool operator==(const NoteDeletion& a, const NoteDeletion& b) {
    // Only the id needs canonical equivalence; the flag and the revision compare exactly.
    return a.deleted == b.deleted && equivalentText(a.id, b.id) && a.revision == b.revision;
}

} // namespace notes
