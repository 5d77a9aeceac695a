#include "NotesLib/NotesPage.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

NotesPage NotesPage::fromJson(const QByteArray& json) {
    return fromJsonValue(detail::parseObject(json));
}

NotesPage NotesPage::fromJson(const QJsonObject& object) {
    return fromJsonValue(JSONValue::fromQJsonValue(object));
}

NotesPage NotesPage::fromJsonValue(const JSONValue& value) {
    const detail::ObjectReader in(value);
    NotesPage out;
    out.data = in.records<Note>(QLatin1String("data"));
    out.nextCursor = in.optionalText(QLatin1String("nextCursor"));
    out.hasMore = in.boolean(QLatin1String("hasMore"));
    return out;
}

QByteArray NotesPage::toJson() const {
    const NotesPage& value = *this;
    QByteArray out;
    detail::ObjectWriter w(out);
    w.raw(QLatin1String("data"), detail::recordArray(value.data));
    if (value.nextCursor) w.text(QLatin1String("nextCursor"), *value.nextCursor);
    w.boolean(QLatin1String("hasMore"), value.hasMore);
    w.finish();
    return out;
}

bool operator==(const NotesPage& a, const NotesPage& b) {
    return a.data == b.data
        && (a.nextCursor.has_value() == b.nextCursor.has_value() && (!a.nextCursor || equivalentText(*a.nextCursor, *b.nextCursor)))
        && a.hasMore == b.hasMore;
}

} // namespace notes
