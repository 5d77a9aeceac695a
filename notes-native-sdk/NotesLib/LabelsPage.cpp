/*
 * Reads and writes a JSON record that holds a list of labels. Both fromJson() forms end in
 * fromJsonValue(), which reads the elements as NoteLabel records; toJson() encodes the list first
 * and then places it under the same key.
 */
#include "NotesLib/LabelsPage.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

LabelsPage LabelsPage::fromJson(const QByteArray& json) { return fromJsonValue(detail::parseObject(json)); }

LabelsPage LabelsPage::fromJson(const QJsonObject& object) { return fromJsonValue(JSONValue::fromQJsonValue(object)); }

LabelsPage LabelsPage::fromJsonValue(const JSONValue& value) {
    const detail::ObjectReader in(value);
    LabelsPage out;
    out.data = in.records<NoteLabel>(QLatin1String("data"));
    return out;
}

QByteArray LabelsPage::toJson() const {
    const LabelsPage& value = *this;
    QByteArray out;
    detail::ObjectWriter w(out);
    w.raw(QLatin1String("data"), detail::recordArray(value.data));
    w.finish();
    return out;
}

// Vector equality: the same length and equal labels in the same order.
bool operator==(const LabelsPage& a, const LabelsPage& b) { return a.data == b.data; }

} // namespace notes
