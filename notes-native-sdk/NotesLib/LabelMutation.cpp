/*
 * Reads and writes a JSON record with a single integer member. Text and Qt objects are first
 * turned into a JSONValue, so fromJsonValue() is the one place that picks the member out, and
 * toJson() writes it under the same key.
 */
#include "NotesLib/LabelMutation.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

LabelMutation LabelMutation::fromJson(const QByteArray& json) { return fromJsonValue(detail::parseObject(json)); }

LabelMutation LabelMutation::fromJson(const QJsonObject& object) { return fromJsonValue(JSONValue::fromQJsonValue(object)); }

LabelMutation LabelMutation::fromJsonValue(const JSONValue& value) {
    const detail::ObjectReader in(value);
    LabelMutation out;
    out.updated = in.integer(QLatin1String("updated"));
    return out;
}

QByteArray LabelMutation::toJson() const {
    const LabelMutation& value = *this;
    QByteArray out;
    detail::ObjectWriter w(out);
    w.integer(QLatin1String("updated"), value.updated);
    w.finish();
    return out;
}

bool operator==(const LabelMutation& a, const LabelMutation& b) { return a.updated == b.updated; }

} // namespace notes
