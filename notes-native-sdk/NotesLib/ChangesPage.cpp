/*
 * Turns one page of changes from JSON into a ChangesPage and back. Both fromJson overloads end in
 * fromJsonValue, so the rules for reading the members stand in one place, and toJson writes the
 * same three keys.
 */
#include "NotesLib/ChangesPage.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

ChangesPage ChangesPage::fromJson(const QByteArray& json) { return fromJsonValue(detail::parseObject(json)); }

ChangesPage ChangesPage::fromJson(const QJsonObject& object) { return fromJsonValue(JSONValue::fromQJsonValue(object)); }

ChangesPage ChangesPage::fromJsonValue(const JSONValue& value) {
    const detail::ObjectReader in(value);
    ChangesPage out;
    out.changes = in.records<NoteChange>(QLatin1String("changes"));
    out.cursor = in.text(QLatin1String("cursor"));
    out.hasMore = in.boolean(QLatin1String("hasMore"));
    return out;
}

QByteArray ChangesPage::toJson() const {
    const ChangesPage& value = *this;
    QByteArray out;
    detail::ObjectWriter w(out);
    // The array is already encoded JSON, so it goes in raw; writing it as text would quote it.
    w.raw(QLatin1String("changes"), detail::recordArray(value.changes));
    w.text(QLatin1String("cursor"), value.cursor);
    w.boolean(QLatin1String("hasMore"), value.hasMore);
    w.finish();
    return out;
}

bool operator==(const ChangesPage& a, const ChangesPage& b) {
    return a.changes == b.changes && equivalentText(a.cursor, b.cursor) && a.hasMore == b.hasMore;
}

} // namespace notes
