/*
 * Holds a listed note in little memory: one buffer starts with the UTF-8 body, followed by the
 * note's smaller texts, each behind its length. pack() fills it for both the constructor and the
 * Reader, and leaves out what can be computed again; flags record what was left out. The accessors
 * undo this through packed(), stamp() and contentHash(), so flags, instants, body size and buffer
 * belong together and must be changed together. Rarely filled fields sit in a separate part that
 * notes can share, and toNote() rebuilds the full note.
 */
#include "VelloraProduct/Store/LibraryNote.h"

#include "VelloraProduct/Store/NoteInstant.h"
#include "VelloraSupport/Sha256.h"

#include <cstring>
#include <utility>

namespace vellora {

namespace {

bool isAscii(const QByteArray& bytes) noexcept {
    // No early exit: the loop stays a plain reduction the compiler widens.
    unsigned char seen = 0;
    // The top bit survives if any byte had it set. An empty body counts as ASCII.
    for (const char c : bytes) seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

// Upper-case digits are refused because contentHash() writes lower case. A hash with "A" in it
// would otherwise come back as different text.
int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A content hash in lower-case hexadecimal of even length: packed as the
// bytes it spells, half its size.
bool isHexHash(QByteArrayView hash) noexcept {
    // At most 254 digits pack into 127 bytes, whose length still fits a single length byte.
    if (hash.isEmpty() || hash.size() % 2 != 0 || hash.size() > 254) return false;
    for (const char c : hash)
        if (hexDigit(c) < 0) return false;
    return true;
}

void appendLength(QByteArray& out, qsizetype length) {
    // Seven bits a byte, the last byte without its top bit.
    auto value = quint64(length);
    // The low bits go first: 300 leaves 0x2C, written as 0xAC with the top bit set, and then 2,
    // written as 0x02.
    while (value >= 0x80) {
        out.append(char(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out.append(char(value));
}

// Must agree with what appendLength() writes, since pack() sizes the buffer from it: 127 takes one
// byte, 128 takes two.
qsizetype lengthBytes(qsizetype length) noexcept {
    qsizetype bytes = 1;
    for (auto value = quint64(length); value >= 0x80; value >>= 7) ++bytes;
    return bytes;
}

std::optional<QByteArray> utf8(const std::optional<QString>& text) { return text ? std::optional(text->toUtf8()) : std::nullopt; }

QByteArrayView view(const std::optional<QByteArray>& text) { return text ? QByteArrayView(*text) : QByteArrayView(); }

// A body of exactly 16384 bytes still has its hash derived; one byte more and the hash is packed.
constexpr qsizetype derivedHashBodyLimit = 16 * 1024;

// Whether a hexadecimal hash spells the SHA-256 of `body`, as the store
// writes it for each note.
bool isBodyHash(QByteArrayView hexHash, QByteArrayView body) {
    // Two digits make a byte, "3f" giving 3 << 4 | 15 = 63. The caller has already checked that
    // the text is lower-case hexadecimal, so hexDigit() cannot return -1 here.
    if (hexHash.size() != 64) return false;
    const auto digest = Sha256::of(body);
    for (std::size_t i = 0; i < digest.size(); ++i)
        if ((hexDigit(hexHash[qsizetype(2 * i)]) << 4 | hexDigit(hexHash[qsizetype(2 * i + 1)])) != digest[i]) return false;
    return true;
}

} // namespace

LibraryNote::LibraryNote(const notes::Note& note)
    : id(note.id), title(note.title), folder(note.folder), labels(note.labels), revision(note.revision), pinned(note.pinned),
      archived(note.archived), m_shared(shared(note)) {
    // These arrays own the bytes that the views handed to pack() point at, so they must stay alive
    // until it returns.
    const QByteArray hash = note.contentHash.toUtf8();
    const std::optional<QByteArray> clientId = utf8(note.clientId), slug = utf8(note.slug), deletedAt = utf8(note.deletedAt);
    const QByteArray created = note.createdAt.toUtf8(), updated = note.updatedAt.toUtf8();
    pack(note.bodyMarkdown.toUtf8(), {hash, view(clientId), view(slug), view(deletedAt), created, updated},
         quint8((clientId ? clientIdFlag : 0) | (slug ? slugFlag : 0) | (deletedAt ? deletedFlag : 0)));
    // toUtf8() gives the body room for three bytes a character, which
    // pack()'s reserve keeps: a saved 10 MB body would be listed in 30. The
    // shrink is a realloc in place.
    if (m_bytes.capacity() > m_bytes.size()) m_bytes.squeeze();
}

LibraryNote::SharedPointer LibraryNote::shared(const notes::Note& note) {
    // A null pointer stands for four empty fields; the accessors then answer with the static empty
    // values.
    if (note.tenantId.isEmpty() && note.source.isEmpty() && note.frontmatterJson.empty() && note.agentProvenanceJson.empty())
        return {};
    return SharedPointer(new Shared(note.tenantId, note.source, note.frontmatterJson, note.agentProvenanceJson));
}

void LibraryNote::pack(QByteArray body, const Texts& texts, quint8 present) {
    const bool hexHash = isHexHash(texts.contentHash);
    // Only a short body's hash is made again when asked: hashing it costs
    // microseconds, while a long body would be hashed on the main thread at
    // each listing, save and open of it to spare 64 bytes.
    const bool bodyHash = hexHash && body.size() <= derivedHashBodyLimit && isBodyHash(texts.contentHash, body);
    const bool sameStamps = texts.createdAt == texts.updatedAt;
    const auto kept = [](QByteArrayView stamp) {
        return noteInstant(QUtf8StringView(stamp.data(), stamp.size())).value_or(noInstant);
    };
    // A stamp that cannot be read as an instant is kept as noInstant, and its text is packed.
    m_created = kept(texts.createdAt);
    m_updated = sameStamps ? m_created : kept(texts.updatedAt);
    // The store's own stamps and hashes are made again when asked.
    const bool createdDerived = m_created != noInstant && isNoteStamp(texts.createdAt, m_created);
    // A stamp's text is dropped only if isNoteStamp() accepts it for the parsed instant. Any other
    // spelling stays packed, so the accessor returns it as it came.
    const bool updatedDerived = !sameStamps && m_updated != noInstant && isNoteStamp(texts.updatedAt, m_updated);
    // The order must match the Packed values, because packed() finds a text by counting entries. A
    // text left out in the middle still takes a zero length, which keeps the later ones in place.
    QByteArrayView parts[packedTexts] = {bodyHash ? QByteArrayView() : texts.contentHash,
                                         texts.clientId,
                                         texts.slug,
                                         texts.deletedAt,
                                         createdDerived ? QByteArrayView() : texts.createdAt,
                                         sameStamps || updatedDerived ? QByteArrayView() : texts.updatedAt};
    // With equal stamps the last entry is not written at all; packed() and updatedAt() turn to the
    // creation stamp instead.
    int count = sameStamps ? packedTexts - 1 : packedTexts;
    // Empty texts at the end are left out (a text past the end reads empty):
    // the same texts then pack alike however the stamps were kept, and a
    // note whose label changed keeps its bytes, which a list read again
    // shares with the note it replaces.
    while (count > 0 && parts[count - 1].isEmpty()) --count;
    qsizetype size = body.size();
    for (int i = 0; i < count; ++i) {
        // A packed 64-digit hash takes 1 + 32 bytes, a client id of 36 bytes takes 1 + 36.
        const qsizetype length = i == hashText && hexHash ? parts[i].size() / 2 : parts[i].size();
        size += lengthBytes(length) + length;
    }
    // The flags and the body size must be taken before the body is moved into the buffer below.
    m_flags = quint16(present | (isAscii(body) ? asciiFlag : 0) | (hexHash ? hexHashFlag : 0) | (sameStamps ? sameStampsFlag : 0)
                      | (createdDerived ? derivedCreatedFlag : 0) | (updatedDerived ? derivedUpdatedFlag : 0)
                      | (bodyHash ? derivedHashFlag : 0));
    m_bodySize = quint32(body.size());
    m_bytes = std::move(body);
    // One allocation of the exact size: a decoded body keeps room for the
    // rest, a body read as it stood is copied once here.
    m_bytes.reserve(size);
    // Writes the entries just as the loop above measured them; a change to one needs the same
    // change in the other, or the reserved size is wrong.
    for (int i = 0; i < count; ++i) {
        if (i == hashText && hexHash) {
            appendLength(m_bytes, parts[i].size() / 2);
            for (qsizetype k = 0; k < parts[i].size(); k += 2)
                m_bytes.append(char(hexDigit(parts[i][k]) << 4 | hexDigit(parts[i][k + 1])));
            continue;
        }
        appendLength(m_bytes, parts[i].size());
        m_bytes.append(parts[i].data(), parts[i].size());
    }
}

// Walks the entries from the end of the body. With a 10-byte body, a derived hash and a 3-byte
// client id, byte 10 holds length 0, byte 11 holds length 3, the id fills 12 to 14 and the slug's
// length would be at 15. The view points into the buffer and lasts only as long as it does.
QUtf8StringView LibraryNote::packed(Packed which) const noexcept {
    if (which == updatedText && (m_flags & sameStampsFlag)) which = createdText;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    qsizetype at = qsizetype(m_bodySize);
    for (int i = 0;; ++i) {
        quint64 length = 0;
        for (int shift = 0;; shift += 7) {
            // Reaching the end means that this text was among the empty ones cut off by pack().
            if (at >= m_bytes.size()) return {};
            const unsigned char byte = bytes[at++];
            length |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        if (i == which) return QUtf8StringView(m_bytes.constData() + at, qsizetype(length));
        at += qsizetype(length);
    }
}

// An absent text and an empty one both have zero length, so only the flag can tell them apart.
std::optional<QString> LibraryNote::packedOptional(Packed which, Flag flag) const {
    if (!(m_flags & flag)) return std::nullopt;
    return packed(which).toString();
}

std::optional<QString> LibraryNote::deletedAt() const { return packedOptional(deletedText, deletedFlag); }
std::optional<QString> LibraryNote::clientId() const { return packedOptional(clientIdText, clientIdFlag); }
std::optional<QString> LibraryNote::slug() const { return packedOptional(slugText, slugFlag); }

QString LibraryNote::stamp(Packed which, Flag derived, qint64 instant) const {
    if (!(m_flags & derived)) return packed(which).toString();
    // The dereference relies on pack() setting the derived flag only for an instant that
    // isNoteStamp() accepted.
    const NoteStamp text = *noteStamp(instant);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString LibraryNote::createdAt() const { return stamp(createdText, derivedCreatedFlag, m_created); }

QString LibraryNote::updatedAt() const {
    // Needed before stamp(): with equal stamps the derived flag is set for the creation stamp
    // only.
    if (m_flags & sameStampsFlag) return createdAt();
    return stamp(updatedText, derivedUpdatedFlag, m_updated);
}

QString LibraryNote::contentHash() const {
    // Hashes the body anew on each call, so a caller that needs the value repeatedly should keep
    // it.
    if (m_flags & derivedHashFlag) {
        const auto digest = Sha256::of(QByteArrayView(m_bytes.constData(), qsizetype(m_bodySize)));
        return Sha256::hexOf(QByteArrayView(digest.data(), qsizetype(digest.size())));
    }
    const QUtf8StringView stored = packed(hashText);
    // Without the flag the entry is the text itself. With it the entry holds raw bytes that are
    // not UTF-8 and must be spelled out, 0x3F as "3f".
    if (!(m_flags & hexHashFlag)) return stored.toString();
    static constexpr char digits[] = "0123456789abcdef";
    QString hex(stored.size() * 2, Qt::Uninitialized);
    QChar* out = hex.data();
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const auto byte = static_cast<unsigned char>(stored.data()[i]);
        *out++ = QLatin1Char(digits[byte >> 4]);
        *out++ = QLatin1Char(digits[byte & 0xF]);
    }
    return hex;
}

namespace {
// What a note without a shared part reads: empty texts and objects.
const QString& emptyText() {
    // A static lets the accessors return a reference even when the note has no shared part.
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

// Decodes the body and makes derived stamps and the hash again, so it costs far more than reading
// a single field.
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
    note.createdAt = createdAt();
    note.updatedAt = updatedAt();
    return note;
}

bool operator==(const LibraryNote& a, const LibraryNote& b) {
    // What the full notes compare exactly: unequal here, unequal there.
    constexpr int exact = LibraryNote::clientIdFlag | LibraryNote::slugFlag | LibraryNote::deletedFlag;
    // The remaining flags describe how texts are packed, not what they say. A difference there
    // proves nothing and is left to the full comparison.
    if (a.revision != b.revision || a.pinned != b.pinned || a.archived != b.archived || (a.m_flags & exact) != (b.m_flags & exact)
        || a.labels.size() != b.labels.size() || a.folder.has_value() != b.folder.has_value())
        return false;
    // Texts compare by canonical equivalence there: equal units are equal,
    // anything else is left to the full comparison.
    const bool same =
        equalTexts(a.id, b.id) && equalTexts(a.title, b.title) && (!a.folder || equalTexts(*a.folder, *b.folder))
        && equalTexts(a.labels, b.labels) && a.m_bodySize == b.m_bodySize && equalTexts(a.m_bytes, b.m_bytes)
        && a.m_flags == b.m_flags && a.m_created == b.m_created && a.m_updated == b.m_updated
        && (a.m_shared == b.m_shared
            || (a.m_shared && b.m_shared && a.tenantId() == b.tenantId() && a.source() == b.source()
                && a.frontmatterJson() == b.frontmatterJson() && a.agentProvenanceJson() == b.agentProvenanceJson()));
    // Differing packed forms are not yet unequal notes, so both are rebuilt and compared in full.
    // Only equal packed forms avoid that cost.
    return same || a.toNote() == b.toNote();
}

// Replaces this note's buffers by the former note's wherever the contents are equal, so a list
// read again does not hold the same texts twice. No value changes, and a note with another id is
// left alone.
void LibraryNote::shareTextsWith(const LibraryNote& former) {
    if (!equalTexts(id, former.id)) return;
    const auto share = [](auto& mine, const auto& theirs) {
        // The pointer test skips texts that already share a buffer, and the size test avoids
        // comparing the contents of clearly different ones.
        if (mine.constData() != theirs.constData() && mine.size() == theirs.size() && mine == theirs) mine = theirs;
    };
    id = former.id;
    share(title, former.title);
    if (folder && former.folder) share(*folder, *former.folder);
    share(labels, former.labels);
    share(m_bytes, former.m_bytes);
    if (m_shared != former.m_shared && m_shared && former.m_shared && tenantId() == former.tenantId()
        && source() == former.source() && frontmatterJson() == former.frontmatterJson()
        && agentProvenanceJson() == former.agentProvenanceJson())
        m_shared = former.m_shared;
}

LibraryNote::SharedPointer LibraryNote::Reader::share(const QString& tenantId, const QString& source) {
    if (tenantId.isEmpty() && source.isEmpty()) return {};
    // Only the last pair is remembered. A run of notes with one tenant and source shares a single
    // part, while the sequence A, B, A creates three.
    if (!m_last || m_last->tenantId != tenantId || m_last->source != source)
        m_last = SharedPointer(new Shared(tenantId, source, {}, {}));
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
    out.pinned = fields.pinned;
    out.archived = fields.archived;
    // The remembered part has no JSON objects, so a note that carries either object gets a part of
    // its own.
    out.m_shared = fields.frontmatterJson.empty() && fields.agentProvenanceJson.empty() ? share(fields.tenantId, fields.source)
                                                                                        : shared(fields);
    // The body is moved out, but the views still point into the row, which lives until the
    // function returns.
    out.pack(std::move(row.body),
             {row.contentHash, view(row.clientId), view(row.slug), view(row.deletedAt), row.createdAt, row.updatedAt},
             quint8((row.clientId ? clientIdFlag : 0) | (row.slug ? slugFlag : 0) | (row.deletedAt ? deletedFlag : 0)));
    return out;
}

LibraryNote LibraryNote::Reader::adopt(const notes::Note& note) {
    LibraryNote out(note);
    // The constructor has already built a part for this note alone; it is exchanged for the one
    // the reader shares between notes.
    if (note.frontmatterJson.empty() && note.agentProvenanceJson.empty()) out.m_shared = share(note.tenantId, note.source);
    out.labels = m_texts.texts(note.labels);
    return out;
}

} // namespace vellora
