#include "NotesLib/LabelMutation.h"

#include "NotesLib/detail/JsonCoding.h"

namespace notes {

LabelMutation LabelMutation::fromJson(const QByteArray& json) {
    return fromJson(detail::parseObject(json));
}

LabelMutation LabelMutation::fromJson(const QJsonObject& object) {
    const detail::ObjectReader in(object);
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

bool operator==(const LabelMutation& a, const LabelMutation& b) {
    return a.updated == b.updated;
}

} // namespace notes
