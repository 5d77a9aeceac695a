#pragma once

// Internal to NotesLib: the members of a note while it is being read, shared
// by the note and the pages that hold notes.

#include "NotesLib/Note.h"
#include "NotesLib/NoteTextPool.h"
#include "NotesLib/detail/JsonCoding.h"
#include "NotesLib/detail/JsonParser.h"

#include <cstring>

namespace notes::detail {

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
    Member<QString> id, tenantId, clientId, slug, title, bodyMarkdown;
    Member<JSONValue::Object> frontmatterJson;
    Member<QString> folder;
    Member<QStringList> labels;
    Member<bool> pinned, archived;
    Member<qint64> revision;
    Member<QString> contentHash, source;
    Member<JSONValue::Object> agentProvenanceJson;
    Member<QString> deletedAt, createdAt, updatedAt;
    // The texts a listing keeps as UTF-8 (see NoteBytes), read in place of
    // their QString members when read() is asked for bytes.
    Member<QByteArray> bodyBytes, clientIdBytes, slugBytes, contentHashBytes, deletedAtBytes, createdAtBytes, updatedAtBytes;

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

    // As note(), with the texts of NoteBytes as their bytes.
    NoteBytes noteBytes() {
        NoteBytes out;
        out.note.id = takeText(id, QLatin1String("id"));
        out.note.tenantId = takeText(tenantId, QLatin1String("tenantId"));
        out.clientId = takeOptionalText(clientIdBytes, QLatin1String("clientId"));
        out.slug = takeOptionalText(slugBytes, QLatin1String("slug"));
        out.note.title = takeText(title, QLatin1String("title"));
        out.body = takeText(bodyBytes, QLatin1String("bodyMarkdown"));
        out.note.frontmatterJson = takeObject(frontmatterJson, QLatin1String("frontmatterJson"));
        out.note.folder = takeOptionalText(folder, QLatin1String("folder"));
        out.note.labels = takeTexts(labels, QLatin1String("labels"));
        out.note.pinned = takeBoolean(pinned, QLatin1String("pinned"));
        out.note.archived = takeBoolean(archived, QLatin1String("archived"));
        out.note.revision = takeInteger(revision, QLatin1String("revision"));
        out.contentHash = takeText(contentHashBytes, QLatin1String("contentHash"));
        out.note.source = takeText(source, QLatin1String("source"));
        out.note.agentProvenanceJson = takeObject(agentProvenanceJson, QLatin1String("agentProvenanceJson"));
        out.deletedAt = takeOptionalText(deletedAtBytes, QLatin1String("deletedAt"));
        out.createdAt = takeText(createdAtBytes, QLatin1String("createdAt"));
        out.updatedAt = takeText(updatedAtBytes, QLatin1String("updatedAt"));
        return out;
    }

    // Reads the members of the object at hand, inside a level of `depth`;
    // a member that no field has is checked and dropped. With a pool, the
    // texts that repeat from note to note come from it and the note's own
    // texts, its body included, share one allocation; without, an update
    // time equal to the creation time shares its text.
    void read(RecordReader& in, RecordReader::Level object, NoteTextPool* pool = nullptr, bool bytes = false) {
        TextBlock block;
        while (in.nextMember(object)) {
            const QByteArrayView key = in.key();
            if (bytes) {
                Member<QByteArray>* const kept = named(key, "bodyMarkdown")  ? &bodyBytes
                                                 : named(key, "clientId")    ? &clientIdBytes
                                                 : named(key, "slug")        ? &slugBytes
                                                 : named(key, "contentHash") ? &contentHashBytes
                                                 : named(key, "deletedAt")   ? &deletedAtBytes
                                                 : named(key, "createdAt")   ? &createdAtBytes
                                                 : named(key, "updatedAt")   ? &updatedAtBytes
                                                                             : nullptr;
                if (kept) {
                    // A decoded body keeps room for what a listed note packs
                    // after it (see NoteBytes): the identifiers read and the
                    // lengths. A content hash or stamp kept as text, which is
                    // seldom, grows it once.
                    const qsizetype spare = kept == &bodyBytes ? 8 + clientIdBytes.value.size() + slugBytes.value.size() : 0;
                    in.read(*kept, object.depth, spare);
                    continue;
                }
            }
            if (pool) {
                if (readPooled(in, key, object.depth, *pool, block)) continue;
            } else if (named(key, "updatedAt") && createdAt.state == Member<QString>::State::present) {
                in.read(updatedAt, object.depth, {nullptr, &createdAt.value});
                continue;
            }
            if (!visit(key, [&](auto& member) { in.read(member, object.depth); })) in.skip(object.depth);
        }
        block.fill();
    }

private:
    // False for a member left to visit().
    bool readPooled(RecordReader& in, QByteArrayView key, int depth, NoteTextPool& pool, TextBlock& block) {
        if (named(key, "tenantId") || named(key, "source")) {
            in.read(named(key, "source") ? source : tenantId, depth, {&pool});
            return true;
        }
        if (named(key, "labels")) {
            in.read(labels, depth, &pool);
            return true;
        }
        Member<QString>* const text = named(key, "id")             ? &id
                                      : named(key, "clientId")     ? &clientId
                                      : named(key, "slug")         ? &slug
                                      : named(key, "title")        ? &title
                                      : named(key, "bodyMarkdown") ? &bodyMarkdown
                                      : named(key, "folder")       ? &folder
                                      : named(key, "contentHash")  ? &contentHash
                                      : named(key, "deletedAt")    ? &deletedAt
                                      : named(key, "createdAt")    ? &createdAt
                                      : named(key, "updatedAt")    ? &updatedAt
                                                                   : nullptr;
        if (!text) return false;
        in.read(*text, depth, {nullptr, nullptr, &block});
        return true;
    }
};

} // namespace notes::detail
