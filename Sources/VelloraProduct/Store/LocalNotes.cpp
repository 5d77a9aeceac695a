// The notes operations of the local library: read, write, create by key,
// update with a revision check, labels and their renaming.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/ListingBatches.h"
#include "VelloraProduct/Store/NoteEncoding.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"

#include <sqlite3.h>

#include <QHash>
#include <QJsonObject>
#include <QVarLengthArray>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <limits>

namespace vellora {

namespace {

const QString kLocal = QStringLiteral("local");

// Labels are compared as texts are on the platform: canonically equivalent
// spellings are the same label.
QString labelKey(const QString& label) { return label.normalized(QString::NormalizationForm_C); }

// Ordering of texts by the Unicode scalars (UTF-8 bytes) of their canonical
// form, so that equivalent spellings sort alike.
bool scalarLess(const QString& a, const QString& b) { return labelKey(a).toUtf8() < labelKey(b).toUtf8(); }

qint64 nextRevision(qint64 revision) {
    // The counter never wraps: a note at the largest revision cannot change.
    if (revision == std::numeric_limits<qint64>::max()) {
        store::cloudFailure(QStringLiteral("This local note reached its revision limit."));
    }
    return revision + 1;
}

// Changes when another connection (of this process or another) commits.
qint64 dataVersion(sqlite3* db) {
    store::SqliteStatement row(db, "PRAGMA data_version");
    if (!row.step()) store::throwStorageFailure();
    return row.integer(0);
}

// What a person reads and a save writes of a note, as texts and flags: a
// row another program rewrote differs here whatever it left of its revision.
// The two objects and the stamps are left out: a copy of the row that came
// back through a conflict's details may spell their numbers otherwise.
bool sameContent(const notes::Note& a, const notes::Note& b) {
    return a.title == b.title && a.bodyMarkdown == b.bodyMarkdown && a.labels == b.labels && a.pinned == b.pinned
           && a.archived == b.archived && a.deletedAt == b.deletedAt && a.folder == b.folder;
}

} // namespace

qint64 LocalNotesStore::othersVersion() { return dataVersion(connection()); }

namespace {

template <typename Note>
std::vector<notes::NoteLabel> labelList(const std::vector<Note>& notes) {
    // A library has few labels over many notes: each spelling is put in
    // canonical form once, and a note's own few labels are told apart by a
    // look along them rather than a set per note.
    struct Count {
        QString name; // the first spelling met
        qint64 notes = 0;
    };
    QHash<QString, QString> keys; // spelling → canonical form
    QHash<QString, Count> counts; // by canonical form
    QVarLengthArray<QString, 8> seen;
    for (const Note& note : notes) {
        if (note.isDeleted()) continue;
        seen.clear();
        for (const QString& label : note.labels) {
            auto key = keys.constFind(label);
            if (key == keys.cend()) key = keys.insert(label, labelKey(label));
            if (std::find(seen.begin(), seen.end(), *key) != seen.end()) continue;
            seen.push_back(*key);
            Count& count = counts[*key];
            if (count.notes++ == 0) count.name = label;
        }
    }
    std::vector<notes::NoteLabel> out;
    out.reserve(std::size_t(counts.size()));
    for (const Count& count : std::as_const(counts)) out.push_back(store::noteLabel(count.name, count.notes));
    std::sort(out.begin(), out.end(),
              [](const notes::NoteLabel& a, const notes::NoteLabel& b) { return scalarLess(a.name, b.name); });
    return out;
}

} // namespace

std::vector<notes::Note> LocalNotesStore::all(Db db) {
    // A listing's cost is mostly the memory of its notes: the result is sized
    // once (rows another process adds meanwhile only make the count a guess),
    // and texts that repeat from note to note share one copy.
    std::vector<notes::Note> out;
    {
        auto count = statement(db, "SELECT COUNT(*) FROM notes");
        if (count.step()) out.reserve(std::size_t(std::max<qint64>(count.integer(0), 0)));
    }
    notes::NoteTextPool shared;
    auto rows = statement(db, "SELECT payload FROM notes ORDER BY id");
    while (rows.step()) {
        notes::Note note = store::noteFromBytes(rows.requireBytes(0), shared);
        if (note.tenantId != kLocal) store::cloudFailure(QStringLiteral("This file is not a local notes library."));
        out.push_back(std::move(note));
    }
    return out;
}

std::vector<LibraryNote> LocalNotesStore::list() {
    // As all(), each row read straight into its listed form: the memory of a
    // listing is mostly its notes, and the bodies stay UTF-8.
    Db db = connection();
    // The rows are decoded on a few threads while this one steps on; the
    // error of a row that fails is the one a row-by-row reading would give.
    store::ListingBatches batches([](LibraryNote::Reader& reader, const QByteArray& payload) {
        LibraryNote note = reader.read(payload);
        if (note.tenantId() != kLocal) store::cloudFailure(QStringLiteral("This file is not a local notes library."));
        return note;
    });
    {
        auto rows = statement(db, "SELECT payload FROM notes ORDER BY id");
        try {
            while (rows.step() && batches.add(rows.requireBytes(0))) {}
        } catch (...) {
            batches.endWith(std::current_exception());
        }
    }
    std::vector<LibraryNote> out = batches.finish();
    // A listing reads every page of the library: the connection's cache
    // would keep the last few megabytes of them for no later read.
    sqlite3_db_release_memory(db);
    return out;
}

std::optional<notes::Note> LocalNotesStore::get(Db db, const QString& id) {
    auto row = statement(db, "SELECT payload FROM notes WHERE id = ?", {id});
    if (!row.step()) return std::nullopt;
    notes::Note note = store::noteFromBytes(row.requireBytes(0));
    if (note.id != id || note.tenantId != kLocal) {
        store::cloudFailure(QStringLiteral("The local note could not be validated."));
    }
    return note;
}

void LocalNotesStore::put(Db db, const notes::Note& note) {
    // The encoder's bytes are the row's text as they stand (valid UTF-8):
    // bound once, without a decoded copy of a long body or a second encoding.
    const QByteArray payload = note.toJson();
    auto write = statement(db,
                           "INSERT INTO notes (id,payload) VALUES (?,?) "
                           "ON CONFLICT(id) DO UPDATE SET payload=excluded.payload",
                           {note.id});
    write.bindUtf8(2, payload);
    write.run();
}

notes::Note LocalNotesStore::create(const notes::NoteInput& input, const QString& key) {
    return transaction([&](Transaction& tx) { return create(tx, input, key); });
}

notes::Note LocalNotesStore::create(Transaction& tx, const notes::NoteInput& input, const QString& key) {
    const QString id = QStringLiteral("local-") + key;
    if (auto existing = get(tx, id)) return *existing;

    const QString now = timestamp();
    notes::Note note;
    note.id = id;
    note.tenantId = kLocal;
    note.clientId = key;
    note.title = input.title.value_or(QStringLiteral("Untitled"));
    note.bodyMarkdown = input.bodyMarkdown.value_or(QString());
    note.frontmatterJson = input.frontmatterJson.value_or(notes::JSONValue::Object());
    note.labels = input.labels.value_or(QStringList());
    note.pinned = input.pinned.value_or(false);
    note.archived = input.archived.value_or(false);
    note.revision = 1;
    note.contentHash = hash(note.bodyMarkdown);
    note.source = kLocal;
    note.agentProvenanceJson = input.agentProvenanceJson.value_or(notes::JSONValue::Object());
    note.createdAt = now;
    note.updatedAt = now;
    note.folder = store::noteFolder(note, input.folder);
    put(tx, note);
    return note;
}

std::optional<notes::Note> LocalNotesStore::lastWritten(Db db, const QString& id) const {
    if (!m_written || m_written->note.id != id) return std::nullopt;
    if (sqlite3_total_changes64(db) != m_written->changes || dataVersion(db) != m_written->dataVersion) return std::nullopt;
    return m_written->note;
}

notes::Note LocalNotesStore::update(const QString& id, const notes::NoteInput& input, std::optional<bool> deleted,
                                    const notes::Note* read) {
    std::optional<WrittenNote> written;
    notes::Note note = transaction([&](Transaction& tx) {
        notes::Note saved = update(tx, id, input, deleted, read);
        // Counted under the write lock, which no other connection can commit
        // through: the counts stay as read until after our commit.
        written = WrittenNote{saved, dataVersion(tx), sqlite3_total_changes64(tx)};
        return saved;
    });
    m_written = std::move(written); // only once committed
    return note;
}

notes::Note LocalNotesStore::update(Transaction& tx, const QString& id, const notes::NoteInput& input,
                                    std::optional<bool> deleted, const notes::Note* read) {
    // Typing into a long note saves it again and again: the row just written
    // is not read back and decoded while nothing wrote after it.
    auto current = lastWritten(tx, id);
    const bool readBack = !current;
    if (!current) current = get(tx, id);
    if (!current) store::cloudFailure(QStringLiteral("This local note no longer exists."));
    if (!input.baseRevision || *input.baseRevision != current->revision) conflict(*current);
    // Another program may rewrite a row and leave its revision as it was;
    // a row that reads as this connection last wrote it was changed by no one.
    if (read && readBack && !sameContent(*read, *current)) conflict(*current);
    if (current->deletedAt && !deleted) store::cloudFailure(QStringLiteral("Restore this note before editing it."));

    const QString now = timestamp();
    notes::Note note = *current;
    if (input.title) note.title = *input.title;
    if (input.bodyMarkdown) {
        note.bodyMarkdown = *input.bodyMarkdown;
        note.contentHash = hash(note.bodyMarkdown);
    }
    if (input.labels) note.labels = *input.labels;
    if (input.pinned) note.pinned = *input.pinned;
    if (deleted) note.deletedAt = *deleted ? std::optional<QString>(now) : std::nullopt;
    note.revision = nextRevision(current->revision);
    note.updatedAt = now;
    put(tx, note);
    return note;
}

std::vector<notes::NoteLabel> LocalNotesStore::labels() { return labels(list()); }

std::vector<notes::NoteLabel> LocalNotesStore::labels(const std::vector<notes::Note>& notes) { return labelList(notes); }

std::vector<notes::NoteLabel> LocalNotesStore::labels(const std::vector<LibraryNote>& notes) { return labelList(notes); }

void LocalNotesStore::renameLabel(const QString& name, const std::optional<QString>& to) {
    transaction([&](Transaction& tx) { renameLabel(tx, name, to); });
}

void LocalNotesStore::renameLabel(Transaction& tx, const QString& name, const std::optional<QString>& to) {
    const QString key = labelKey(name);
    const std::vector<notes::Note> notes = all(tx);
    for (const notes::Note& note : notes) {
        if (std::none_of(note.labels.begin(), note.labels.end(), [&](const QString& l) { return labelKey(l) == key; })) {
            continue;
        }
        QStringList next;
        for (const QString& label : note.labels) {
            if (labelKey(label) != key) next.append(label);
        }
        if (to) next.append(*to);
        std::sort(next.begin(), next.end(), scalarLess);
        QStringList unique;
        QSet<QString> seen;
        for (const QString& label : next) {
            if (seen.contains(labelKey(label))) continue;
            seen.insert(labelKey(label));
            unique.append(label);
        }
        notes::Note renamed = note;
        renamed.labels = unique;
        renamed.revision = nextRevision(note.revision);
        renamed.updatedAt = timestamp();
        put(tx, renamed);
    }
}

void LocalNotesStore::conflict(const notes::Note& current) {
    QJsonObject details;
    details.insert(QStringLiteral("current"), store::noteObject(current));
    store::throwNotesConflict(details);
}

} // namespace vellora
