#include "NotesLib/Note.h"

#include "NotesLib/detail/JsonCoding.h"
#include "NotesLib/detail/JsonParser.h"

#include <cstring>

namespace notes {

namespace {

bool equivalentOptional(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || equivalentText(*a, *b);
}

bool equivalentLists(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!equivalentText(a[i], b[i])) return false;
    }
    return true;
}

// Whether a member name read from text (plain ASCII) or from a JSONValue
// is `name`, code unit for code unit.
template <std::size_t N>
bool named(QByteArrayView key, const char (&name)[N]) noexcept {
    return key.size() == qsizetype(N - 1) && std::memcmp(key.data(), name, N - 1) == 0;
}

template <std::size_t N>
bool named(const QString& key, const char (&name)[N]) noexcept {
    return key == QLatin1String(name, qsizetype(N - 1));
}

// The members of a note as they are read, checked only once all are known.
struct NoteMembers {
    detail::Member<QString> id, tenantId, clientId, slug, title, bodyMarkdown;
    detail::Member<JSONValue::Object> frontmatterJson;
    detail::Member<QString> folder;
    detail::Member<QStringList> labels;
    detail::Member<bool> pinned, archived;
    detail::Member<qint64> revision;
    detail::Member<QString> contentHash, source;
    detail::Member<JSONValue::Object> agentProvenanceJson;
    detail::Member<QString> deletedAt, createdAt, updatedAt;

    // Calls `take` with the member named `key`; false when no member has
    // that name. Written notes list their members in this order.
    template <typename Key, typename Take>
    bool visit(const Key& key, Take&& take) {
        if (named(key, "id")) return take(id), true;
        if (named(key, "tenantId")) return take(tenantId), true;
        if (named(key, "clientId")) return take(clientId), true;
        if (named(key, "slug")) return take(slug), true;
        if (named(key, "title")) return take(title), true;
        if (named(key, "bodyMarkdown")) return take(bodyMarkdown), true;
        if (named(key, "frontmatterJson")) return take(frontmatterJson), true;
        if (named(key, "folder")) return take(folder), true;
        if (named(key, "labels")) return take(labels), true;
        if (named(key, "pinned")) return take(pinned), true;
        if (named(key, "archived")) return take(archived), true;
        if (named(key, "revision")) return take(revision), true;
        if (named(key, "contentHash")) return take(contentHash), true;
        if (named(key, "source")) return take(source), true;
        if (named(key, "agentProvenanceJson")) return take(agentProvenanceJson), true;
        if (named(key, "deletedAt")) return take(deletedAt), true;
        if (named(key, "createdAt")) return take(createdAt), true;
        if (named(key, "updatedAt")) return take(updatedAt), true;
        return false;
    }

    // Checks the members in declaration order, so the first wrong one in
    // that order is the one reported.
    Note note() {
        using detail::takeBoolean;
        using detail::takeInteger;
        using detail::takeObject;
        using detail::takeOptionalText;
        using detail::takeText;
        using detail::takeTexts;
        Note out;
        out.id = takeText(id, QLatin1String("id"));
        out.tenantId = takeText(tenantId, QLatin1String("tenantId"));
        out.clientId = takeOptionalText(clientId, QLatin1String("clientId"));
        out.slug = takeOptionalText(slug, QLatin1String("slug"));
        out.title = takeText(title, QLatin1String("title"));
        out.bodyMarkdown = takeText(bodyMarkdown, QLatin1String("bodyMarkdown"));
        out.frontmatterJson = takeObject(frontmatterJson, QLatin1String("frontmatterJson"));
        out.folder = takeOptionalText(folder, QLatin1String("folder"));
        out.labels = takeTexts(labels, QLatin1String("labels"));
        out.pinned = takeBoolean(pinned, QLatin1String("pinned"));
        out.archived = takeBoolean(archived, QLatin1String("archived"));
        out.revision = takeInteger(revision, QLatin1String("revision"));
        out.contentHash = takeText(contentHash, QLatin1String("contentHash"));
        out.source = takeText(source, QLatin1String("source"));
        out.agentProvenanceJson = takeObject(agentProvenanceJson, QLatin1String("agentProvenanceJson"));
        out.deletedAt = takeOptionalText(deletedAt, QLatin1String("deletedAt"));
        out.createdAt = takeText(createdAt, QLatin1String("createdAt"));
        out.updatedAt = takeText(updatedAt, QLatin1String("updatedAt"));
        return out;
    }
};

} // namespace

// Decodes straight from the text into the fields, without a JSONValue for
// the note itself.
Note Note::fromJson(const QByteArray& json) {
    detail::RecordReader in(json);
    if (!in.startsWithObject()) return fromJsonValue(detail::parseObject(json));  // throws the reader's error
    NoteMembers members;
    while (in.nextMember()) {
        if (!members.visit(in.key(), [&](auto& member) { in.read(member); })) in.skip();
    }
    in.finish();
    return members.note();
}

Note Note::fromJson(const QJsonObject& object) {
    return fromJsonValue(JSONValue::fromQJsonValue(object));
}

Note Note::fromJsonValue(const JSONValue& value) {
    NoteMembers members;
    for (const auto& [key, member] : detail::requireObject(value)) {
        members.visit(key, [&](auto& field) { detail::assign(field, member); });
    }
    return members.note();
}

QByteArray Note::toJson() const {
    QByteArray out;
    out.reserve(256 + bodyMarkdown.size());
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

JSONValue Note::toJsonValue() const {
    return JSONValue::fromJson(toJson());
}

bool operator==(const Note& a, const Note& b) {
    return equivalentText(a.id, b.id) && equivalentText(a.tenantId, b.tenantId)
        && equivalentOptional(a.clientId, b.clientId) && equivalentOptional(a.slug, b.slug)
        && equivalentText(a.title, b.title) && equivalentText(a.bodyMarkdown, b.bodyMarkdown)
        && equivalentObjects(a.frontmatterJson, b.frontmatterJson) && equivalentOptional(a.folder, b.folder)
        && equivalentLists(a.labels, b.labels) && a.pinned == b.pinned && a.archived == b.archived
        && a.revision == b.revision && equivalentText(a.contentHash, b.contentHash)
        && equivalentText(a.source, b.source) && equivalentObjects(a.agentProvenanceJson, b.agentProvenanceJson)
        && equivalentOptional(a.deletedAt, b.deletedAt) && equivalentText(a.createdAt, b.createdAt)
        && equivalentText(a.updatedAt, b.updatedAt);
}

} // namespace notes
