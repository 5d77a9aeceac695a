/*
 * Reads and writes one page of notes as JSON. The byte overload walks the text once, stores what
 * it finds for each known name, and judges the members after the text has ended; the QJsonObject
 * overload goes through fromJsonValue, which judges a finished tree. Both routes check data, then
 * nextCursor, then hasMore, so a changed rule has to be changed in both.
 */
#include "NotesLib/NotesPage.h"

#include "NotesLib/detail/JsonCoding.h"
#include "NotesLib/detail/NoteMembers.h"

#include <optional>
#include <utility>

namespace notes {

namespace {

// A page's notes as they are read: one entry per element, empty for an
// element that is not an object.
using NoteElements = std::vector<std::optional<detail::NoteMembers>>;

// Records the member's state instead of throwing, which leaves the order of the error reports to
// fromJson.
void readNotes(detail::RecordReader& in, detail::Member<NoteElements>& member, int depth) {
    using State = detail::Member<NoteElements>::State;
    // If the member is read again, the earlier notes are dropped rather than added to.
    member.value.clear();
    if (in.peek() != '[') {
        member.state = in.parseValue(depth).isNull() ? State::null : State::otherKind;
        return;
    }
    member.state = State::present;
    detail::RecordReader::Level array = in.enter(depth);
    while (in.nextElement(array)) {
        if (in.peek() == '{') {
            member.value.emplace_back(std::in_place).value().read(in, in.enter(array.depth));
        } else {
            // The empty entry keeps the element's place: for [{...}, 5] the first note is judged
            // before the 5 is refused.
            in.skip(array.depth);
            member.value.emplace_back();
        }
    }
}

} // namespace

// Decodes the notes straight from the text, as Note::fromJson does; the
// checks run in the order fromJsonValue runs them.
NotesPage NotesPage::fromJson(const QByteArray& json) {
    detail::RecordReader in(json);
    if (!in.startsWithObject()) return fromJsonValue(detail::parseObject(json)); // throws the reader's error
    detail::Member<NoteElements> data;
    detail::Member<QString> nextCursor;
    detail::Member<bool> hasMore;
    detail::RecordReader::Level page = in.topLevel();
    while (in.nextMember(page)) {
        if (detail::named(in.key(), "data"))
            readNotes(in, data, page.depth);
        else if (detail::named(in.key(), "nextCursor"))
            in.read(nextCursor, page.depth);
        else if (detail::named(in.key(), "hasMore"))
            in.read(hasMore, page.depth);
        else
            in.skip(page.depth);
    }
    // Runs before the member checks, so an error raised here is reported ahead of a missing or
    // mistyped member.
    in.finish();

    NotesPage out;
    detail::requirePresent(data, QLatin1String("data"), "an array");
    out.data.reserve(data.value.size());
    for (std::optional<detail::NoteMembers>& note : data.value) {
        if (!note) detail::requireObject(JSONValue()); // throws: the element is not an object
        out.data.push_back(note->note());
    }
    out.nextCursor = detail::takeOptionalText(nextCursor, QLatin1String("nextCursor"));
    out.hasMore = detail::takeBoolean(hasMore, QLatin1String("hasMore"));
    return out;
}

NotesPage NotesPage::fromJson(const QJsonObject& object) { return fromJsonValue(JSONValue::fromQJsonValue(object)); }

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
    // Without a cursor the name is left out rather than written as null; the readers take both as
    // no cursor.
    if (value.nextCursor) w.text(QLatin1String("nextCursor"), *value.nextCursor);
    w.boolean(QLatin1String("hasMore"), value.hasMore);
    w.finish();
    return out;
}

bool operator==(const NotesPage& a, const NotesPage& b) {
    // The has_value comparison comes first, so *b.nextCursor is read only when both pages have a
    // cursor.
    return a.data == b.data
           && (a.nextCursor.has_value() == b.nextCursor.has_value()
               && (!a.nextCursor || equivalentText(*a.nextCursor, *b.nextCursor)))
           && a.hasMore == b.hasMore;
}

} // namespace notes
