#pragma once

#include "NotesLib/JSONValue.h"
#include "NotesLib/Note.h"
#include "NotesLib/NoteTextPool.h"

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>
#include <limits>
#include <memory>
#include <optional>

namespace vellora {

// Equal texts (QString, QByteArray, QStringList): two that share their data
// are equal without reading it.
template <typename Text>
bool equalTexts(const Text& a, const Text& b) noexcept {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// A note as the library lists it: every field of a notes::Note, lossless,
// in less memory. The fields a list reads often are members under the
// note's own names; the body is kept as UTF-8 and decoded when asked; the
// time stamps and the texts a list seldom reads (content hash, client
// identifier, slug, deletion time) are packed behind the body, except a
// stamp written as the store writes its instant and a content hash that is
// the body's own, which are made again when asked; the tenant, source and
// the two objects, which most notes of a library share, are one value held
// by all of them. A plain value, cheap to copy (the texts are shared).
class LibraryNote {
public:
    QString id;
    QString title;
    std::optional<QString> folder;
    QStringList labels;
    qint64 revision = 0;
    bool pinned = false;
    bool archived = false;

private:
    // Here, beside the two flags above, they take what would be padding.
    quint16 m_flags = 0;
    quint32 m_bodySize = 0;

public:
    LibraryNote() = default;
    // Implicit: a note arriving whole (a save's result, a cloud page) takes
    // its listed form wherever a listed note is wanted.
    LibraryNote(const notes::Note& note); // NOLINT(google-explicit-constructor)

    // The full note, every field equal to the one this was made from.
    notes::Note toNote() const;

    bool isDeleted() const noexcept { return m_flags & deletedFlag; }
    std::optional<QString> deletedAt() const;

    QString body() const { return bodyUtf8().toString(); }
    // The body without decoding it.
    QUtf8StringView bodyUtf8() const noexcept { return QUtf8StringView(m_bytes.constData(), qsizetype(m_bodySize)); }
    // True when the body is plain ASCII: its bytes are then its characters.
    bool bodyIsAscii() const noexcept { return m_flags & asciiFlag; }
    // The allocation that bodyUtf8() points into, shared: it keeps the
    // body's bytes for a reader on another thread or after this note goes.
    QByteArray bodyStorage() const noexcept { return m_bytes; }

    QString createdAt() const;
    QString updatedAt() const;
    // The stamps as milliseconds since the epoch, read once when the note
    // was made; none when a stamp does not parse.
    std::optional<qint64> createdInstant() const noexcept { return instant(m_created); }
    std::optional<qint64> updatedInstant() const noexcept { return instant(m_updated); }

    QString contentHash() const;
    std::optional<QString> clientId() const;
    std::optional<QString> slug() const;
    const QString& tenantId() const noexcept;
    const QString& source() const noexcept;
    const notes::JSONValue::Object& frontmatterJson() const noexcept;
    const notes::JSONValue::Object& agentProvenanceJson() const noexcept;

    // Equal as their full notes are; notes held alike compare without
    // decoding, and texts they share without reading them.
    friend bool operator==(const LibraryNote& a, const LibraryNote& b);

    // Holds each text it has in the same form as `former` (the same note
    // listed before; nothing when `former` has another identifier) in the
    // allocation `former` holds it in: a list read
    // again then keeps one copy of what did not change, and compares with
    // the list it replaces without reading those texts. Reads `former`
    // only, so it may be listed elsewhere while nothing changes it.
    void shareTextsWith(const LibraryNote& former);

private:
    // What most notes of a library share, counted in itself so that a note
    // holds one pointer to it.
    struct Shared : QSharedData {
        QString tenantId;
        QString source;
        notes::JSONValue::Object frontmatterJson;
        notes::JSONValue::Object agentProvenanceJson;

        Shared(QString tenant, QString from, notes::JSONValue::Object frontmatter, notes::JSONValue::Object provenance)
            : tenantId(std::move(tenant)), source(std::move(from)), frontmatterJson(std::move(frontmatter)),
              agentProvenanceJson(std::move(provenance)) {}
    };
    using SharedPointer = QExplicitlySharedDataPointer<const Shared>;

public:
    // Makes the listed notes of one listing, reading each row's payload
    // straight into a LibraryNote (no notes::Note, no UTF-16 body) and
    // sharing what the notes repeat. Used on one thread.
    class Reader {
    public:
        // Throws JSONError as notes::Note::fromJson does.
        LibraryNote read(const QByteArray& json);
        // The same note, sharing what it repeats with the others read here.
        LibraryNote adopt(const notes::Note& note);

    private:
        SharedPointer share(const QString& tenantId, const QString& source);
        notes::NoteTextPool m_texts;
        SharedPointer m_last;
    };

private:
    enum Flag : quint16 {
        clientIdFlag = 1,
        slugFlag = 2,
        deletedFlag = 4,
        asciiFlag = 8,
        hexHashFlag = 16,         // the content hash is lower-case hexadecimal, packed as its bytes
        sameStampsFlag = 32,      // the update time is the creation time, packed once
        derivedCreatedFlag = 64,  // the creation time is the store's text of m_created, packed empty
        derivedUpdatedFlag = 128, // the same for the update time
        derivedHashFlag = 256     // the content hash is the SHA-256 of the body, packed empty
    };
    // The packed texts, in order.
    enum Packed { hashText, clientIdText, slugText, deletedText, createdText, updatedText, packedTexts };

    struct Texts {
        QByteArrayView contentHash, clientId, slug, deletedAt, createdAt, updatedAt;
    };
    // `body` followed by each packed text after its length. `present` holds
    // the flags of the optional texts.
    void pack(QByteArray body, const Texts& texts, quint8 present);
    // The packed text; empty when absent. The content hash reads as stored.
    QUtf8StringView packed(Packed which) const noexcept;
    std::optional<QString> packedOptional(Packed which, Flag flag) const;
    QString stamp(Packed which, Flag derived, qint64 instant) const;
    static SharedPointer shared(const notes::Note& note);
    static constexpr qint64 noInstant = std::numeric_limits<qint64>::min();
    static std::optional<qint64> instant(qint64 kept) noexcept { return kept == noInstant ? std::nullopt : std::optional(kept); }

    QByteArray m_bytes;     // the body's UTF-8, then each packed text after its length
    SharedPointer m_shared; // none: empty texts and objects
    qint64 m_created = noInstant;
    qint64 m_updated = noInstant;
};

} // namespace vellora
