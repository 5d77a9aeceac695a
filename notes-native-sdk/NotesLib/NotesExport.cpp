/*
 * Converts an export to and from JSON; both fromJson() overloads meet in fromJsonValue(), so bytes
 * and Qt objects pass the same checks.
 */
#include "NotesLib/NotesExport.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

NotesExport NotesExport::fromJson(const QByteArray& json) { return fromJsonValue(detail::parseObject(json)); }

NotesExport NotesExport::fromJson(const QJsonObject& object) { return fromJsonValue(JSONValue::fromQJsonValue(object)); }

NotesExport NotesExport::fromJsonValue(const JSONValue& value) {
    const detail::ObjectReader in(value);
    NotesExport out;
    out.exportId = in.text(QLatin1String("exportId"));
    out.notes = in.records<Note>(QLatin1String("notes"));
    return out;
}

QByteArray NotesExport::toJson() const {
    const NotesExport& value = *this;
    QByteArray out;
    detail::ObjectWriter w(out);
    // Members go out in call order, and finish() must come last, before `out` is returned.
    w.text(QLatin1String("exportId"), value.exportId);
    w.raw(QLatin1String("notes"), detail::recordArray(value.notes));
    w.finish();
    return out;
}

// The order of the notes counts: the same notes in another order compare unequal.
bool operator==(const NotesExport& a, const NotesExport& b) {
    return equivalentText(a.exportId, b.exportId) && a.notes == b.notes;
}

} // namespace notes
