/*
 * Reads, writes and compares whole notes. Text that starts with an object is decoded directly into
 * NoteMembers, while a Qt object or a JSONValue is walked member by member into the same helper,
 * so both paths end in its note(). toJson() writes the fields in a fixed order, and toJsonValue()
 * builds on that text. Comparison treats texts by canonical equivalence, through small helpers for
 * optional texts and lists.
 */
#include "NotesLib/Note.h"

#include "NotesLib/detail/JsonCoding.h"
#include "NotesLib/detail/NoteMembers.h"

namespace notes {

namespace {

// An absent text differs from an empty one. Once the first test has passed, an empty a means that
// both are absent, so neither is dereferenced without a value.
bool equivalentOptional(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || equivalentText(*a, *b);
}

// Order counts: the same labels in another order make the lists unequal.
bool equivalentLists(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!equivalentText(a[i], b[i])) return false;
    }
    return true;
}

} // namespace

// Decodes straight from the text into the fields, without a JSONValue for
// the note itself.
Note Note::fromJson(const QByteArray& json) {
    detail::RecordReader in(json);
    if (!in.startsWithObject()) return fromJsonValue(detail::parseObject(json)); // throws the reader's error
    detail::NoteMembers members;
    members.read(in, in.topLevel());
    // Comes after the object has been read and before note() builds the result, so an error raised
    // here precedes one from note().
    in.finish();
    return members.note();
}

Note Note::fromJson(const QJsonObject& object) { return fromJsonValue(JSONValue::fromQJsonValue(object)); }

Note Note::fromJsonValue(const JSONValue& value) {
    detail::NoteMembers members;
    // The loop meets only the members that are present, so a missing required one can come to
    // light only in note().
    for (const auto& [key, member] : detail::requireObject(value)) {
        members.visit(key, [&](auto& field) { detail::assign(field, member); });
    }
    return members.note();
}

QByteArray Note::toJson() const {
    // Sized for the long texts once: growing past a 10 MB body on its way
    // would copy it into a buffer of twice its size.
    qsizetype size = 1024 + detail::stringBytes(bodyMarkdown) + detail::stringBytes(title);
    // The sum is an estimate, not a limit. The fixed 1024 has to cover what is not measured, such
    // as the ids, the keys and the two objects; if it falls short, the array simply grows.
    for (const QString& label : labels) size += detail::stringBytes(label) + 1;
    QByteArray out;
    out.reserve(size);
    detail::ObjectWriter w(out);
    w.text(QLatin1String("id"), id).text(QLatin1String("tenantId"), tenantId);
    if (clientId) w.text(QLatin1String("clientId"), *clientId);
    if (slug) w.text(QLatin1String("slug"), *slug);
    w.text(QLatin1String("title"), title)
        .text(QLatin1String("bodyMarkdown"), bodyMarkdown)
        .object(QLatin1String("frontmatterJson"), frontmatterJson);
    if (folder) w.text(QLatin1String("folder"), *folder);
    w.texts(QLatin1String("labels"), labels)
        .boolean(QLatin1String("pinned"), pinned)
        .boolean(QLatin1String("archived"), archived)
        .integer(QLatin1String("revision"), revision)
        .text(QLatin1String("contentHash"), contentHash)
        .text(QLatin1String("source"), source)
        .object(QLatin1String("agentProvenanceJson"), agentProvenanceJson);
    if (deletedAt) w.text(QLatin1String("deletedAt"), *deletedAt);
    w.text(QLatin1String("createdAt"), createdAt).text(QLatin1String("updatedAt"), updatedAt);
    w.finish();
    return out;
}

// Goes through the text, so the result has exactly the members that toJson() writes, and a number
// that is not finite throws here too.
JSONValue Note::toJsonValue() const { return JSONValue::fromJson(toJson()); }

bool operator==(const Note& a, const Note& b) {
    return equivalentText(a.id, b.id) && equivalentText(a.tenantId, b.tenantId) && equivalentOptional(a.clientId, b.clientId)
           && equivalentOptional(a.slug, b.slug) && equivalentText(a.title, b.title)
           && equivalentText(a.bodyMarkdown, b.bodyMarkdown) && equivalentObjects(a.frontmatterJson, b.frontmatterJson)
           && equivalentOptional(a.folder, b.folder) && equivalentLists(a.labels, b.labels) && a.pinned == b.pinned
           && a.archived == b.archived && a.revision == b.revision && equivalentText(a.contentHash, b.contentHash)
           && equivalentText(a.source, b.source) && equivalentObjects(a.agentProvenanceJson, b.agentProvenanceJson)
           && equivalentOptional(a.deletedAt, b.deletedAt) && equivalentText(a.createdAt, b.createdAt)
           && equivalentText(a.updatedAt, b.updatedAt);
}

} // namespace notes
