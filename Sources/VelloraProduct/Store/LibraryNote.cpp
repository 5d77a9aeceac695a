#include "VelloraProduct/Store/LibraryNote.h"

#include <cstring>
#include <utility>

namespace vellora {

namespace {

constexpr int packedTexts = 4;
constexpr qsizetype lengthBytes = sizeof(quint32);

bool isAscii(const QByteArray& bytes) noexcept {
    // No early exit: the loop stays a plain reduction the compiler widens.
    unsigned char seen = 0;
    for (const char c : bytes) seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

std::optional<QByteArray> utf8(const std::optional<QString>& text) { return text ? std::optional(text->toUtf8()) : std::nullopt; }

} // namespace

LibraryNote::LibraryNote(const notes::Note& note)
    : id(note.id), title(note.title), folder(note.folder), labels(note.labels), revision(note.revision),
      createdAt(note.createdAt), updatedAt(note.updatedAt), pinned(note.pinned), archived(note.archived), m_shared(shared(note)) {
    pack(note.bodyMarkdown.toUtf8(), note.contentHash.toUtf8(), utf8(note.clientId), utf8(note.slug), utf8(note.deletedAt));
}

std::shared_ptr<const LibraryNote::Shared> LibraryNote::shared(const notes::Note& note) {
    if (note.tenantId.isEmpty() && note.source.isEmpty() && note.frontmatterJson.empty() && note.agentProvenanceJson.empty())
        return nullptr;
    return std::make_shared<const Shared>(Shared{note.tenantId, note.source, note.frontmatterJson, note.agentProvenanceJson});
}

void LibraryNote::pack(QByteArray body, const QByteArray& contentHash, const std::optional<QByteArray>& clientId,
                       const std::optional<QByteArray>& slug, const std::optional<QByteArray>& deletedAt) {
    const QByteArray none;
    const QByteArray* const texts[packedTexts] = {&contentHash, clientId ? &*clientId : &none, slug ? &*slug : &none,
                                                  deletedAt ? &*deletedAt : &none};
    qsizetype size = body.size();
    for (const QByteArray* text : texts) size += lengthBytes + text->size();
    m_flags = quint8((clientId ? clientIdFlag : 0) | (slug ? slugFlag : 0) | (deletedAt ? deletedFlag : 0)
                     | (isAscii(body) ? asciiFlag : 0));
    m_bodySize = quint32(body.size());
    m_bytes = std::move(body);
    // One allocation of the exact size: the row's body is the usual start.
    m_bytes.reserve(size);
    for (const QByteArray* text : texts) {
        const quint32 length = quint32(text->size());
        m_bytes.append(reinterpret_cast<const char*>(&length), lengthBytes);
        m_bytes.append(*text);
    }
}

QUtf8StringView LibraryNote::packed(int index) const noexcept {
    qsizetype at = qsizetype(m_bodySize);
    for (int i = 0;; ++i) {
        if (m_bytes.size() - at < lengthBytes) return {};
        quint32 length = 0;
        std::memcpy(&length, m_bytes.constData() + at, lengthBytes);
        at += lengthBytes;
        if (i == index) return QUtf8StringView(m_bytes.constData() + at, qsizetype(length));
        at += qsizetype(length);
    }
}

std::optional<QString> LibraryNote::packedOptional(int index, Flag flag) const {
    if (!(m_flags & flag)) return std::nullopt;
    return packed(index).toString();
}

std::optional<QString> LibraryNote::deletedAt() const { return packedOptional(3, deletedFlag); }
QString LibraryNote::contentHash() const { return packed(0).toString(); }
std::optional<QString> LibraryNote::clientId() const { return packedOptional(1, clientIdFlag); }
std::optional<QString> LibraryNote::slug() const { return packedOptional(2, slugFlag); }

namespace {
// What a note without a shared part reads: empty texts and objects.
const QString& emptyText() {
    static const QString empty;
    return empty;
}
const notes::JSONValue::Object& emptyObject() {
    static const notes::JSONValue::Object empty;
    return empty;
}
} // namespace

const QString& LibraryNote::tenantId() const noexcept { return m_shared ? m_shared->tenantId : emptyText(); }
const QString& LibraryNote::source() const noexcept { return m_shared ? m_shared->source : emptyText(); }
const notes::JSONValue::Object& LibraryNote::frontmatterJson() const noexcept {
    return m_shared ? m_shared->frontmatterJson : emptyObject();
}
const notes::JSONValue::Object& LibraryNote::agentProvenanceJson() const noexcept {
    return m_shared ? m_shared->agentProvenanceJson : emptyObject();
}

notes::Note LibraryNote::toNote() const {
    notes::Note note;
    note.id = id;
    note.tenantId = tenantId();
    note.clientId = clientId();
    note.slug = slug();
    note.title = title;
    note.bodyMarkdown = body();
    note.frontmatterJson = frontmatterJson();
    note.folder = folder;
    note.labels = labels;
    note.pinned = pinned;
    note.archived = archived;
    note.revision = revision;
    note.contentHash = contentHash();
    note.source = source();
    note.agentProvenanceJson = agentProvenanceJson();
    note.deletedAt = deletedAt();
    note.createdAt = createdAt;
    note.updatedAt = updatedAt;
    return note;
}

bool operator==(const LibraryNote& a, const LibraryNote& b) {
    // What the full notes compare exactly: unequal here, unequal there.
    if (a.revision != b.revision || a.pinned != b.pinned || a.archived != b.archived
        || (a.m_flags & ~LibraryNote::asciiFlag) != (b.m_flags & ~LibraryNote::asciiFlag) || a.labels.size() != b.labels.size()
        || a.folder.has_value() != b.folder.has_value())
        return false;
    // Texts compare by canonical equivalence there: equal units are equal,
    // anything else is left to the full comparison.
    const bool same = a.id == b.id && a.title == b.title && a.folder == b.folder && a.labels == b.labels
                      && a.createdAt == b.createdAt && a.updatedAt == b.updatedAt && a.m_bodySize == b.m_bodySize
                      && a.m_bytes == b.m_bytes
                      && (a.m_shared == b.m_shared
                          || (a.m_shared && b.m_shared && a.tenantId() == b.tenantId() && a.source() == b.source()
                              && a.frontmatterJson().empty() && b.frontmatterJson().empty() && a.agentProvenanceJson().empty()
                              && b.agentProvenanceJson().empty()));
    return same || a.toNote() == b.toNote();
}

std::shared_ptr<const LibraryNote::Shared> LibraryNote::Reader::share(const QString& tenantId, const QString& source) {
    if (tenantId.isEmpty() && source.isEmpty()) return nullptr;
    if (!m_last || m_last->tenantId != tenantId || m_last->source != source)
        m_last = std::make_shared<const Shared>(Shared{tenantId, source, {}, {}});
    return m_last;
}

LibraryNote LibraryNote::Reader::read(const QByteArray& json) {
    notes::NoteBytes row = m_texts.noteBytes(json);
    notes::Note& fields = row.note;
    LibraryNote out;
    out.id = std::move(fields.id);
    out.title = std::move(fields.title);
    out.folder = std::move(fields.folder);
    out.labels = std::move(fields.labels);
    out.revision = fields.revision;
    out.createdAt = std::move(fields.createdAt);
    out.updatedAt = std::move(fields.updatedAt);
    out.pinned = fields.pinned;
    out.archived = fields.archived;
    out.m_shared = fields.frontmatterJson.empty() && fields.agentProvenanceJson.empty() ? share(fields.tenantId, fields.source)
                                                                                        : shared(fields);
    out.pack(std::move(row.body), row.contentHash, row.clientId, row.slug, row.deletedAt);
    return out;
}

LibraryNote LibraryNote::Reader::adopt(const notes::Note& note) {
    LibraryNote out(note);
    if (note.frontmatterJson.empty() && note.agentProvenanceJson.empty()) out.m_shared = share(note.tenantId, note.source);
    out.labels = m_texts.texts(note.labels);
    return out;
}

} // namespace vellora
