// The notes operations of the local library: read, write, create by key,
// update with a revision check, labels and their renaming.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/StoreErrors.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <limits>

namespace vellora {

namespace {

const QString kLocal = QStringLiteral("local");

// Stored notes are decoded straight from the row's UTF-8 bytes.
notes::Note readNote(const QByteArray& bytes) {
    return notes::Note::fromJson(bytes);
}

// Labels are compared as texts are on the platform: canonically equivalent
// spellings are the same label.
QString labelKey(const QString& label) {
    return label.normalized(QString::NormalizationForm_C);
}

// Ordering of texts by the Unicode scalars (UTF-8 bytes) of their canonical
// form, so that equivalent spellings sort alike.
bool scalarLess(const QString& a, const QString& b) {
    return labelKey(a).toUtf8() < labelKey(b).toUtf8();
}

qint64 nextRevision(qint64 revision) {
    // The counter never wraps: a note at the largest revision cannot change.
    if (revision == std::numeric_limits<qint64>::max()) {
        store::cloudFailure(QStringLiteral("This local note reached its revision limit."));
    }
    return revision + 1;
}

} // namespace

QJsonObject LocalNotesStore::payload(const notes::Note& note) {
    return store::noteObject(note);
}

notes::Note LocalNotesStore::decode(const QJsonObject& object) {
    return store::noteFromObject(object);
}

std::vector<notes::Note> LocalNotesStore::all(Db db) {
    std::vector<notes::Note> out;
    auto rows = statement(db, "SELECT payload FROM notes ORDER BY id");
    while (rows.step()) {
        notes::Note note = readNote(rows.requireBytes(0));
        if (note.tenantId != kLocal) store::cloudFailure(QStringLiteral("This file is not a local notes library."));
        out.push_back(std::move(note));
    }
    return out;
}

std::vector<notes::Note> LocalNotesStore::list() {
    return all(open());
}

std::optional<notes::Note> LocalNotesStore::get(Db db, const QString& id) {
    auto row = statement(db, "SELECT payload FROM notes WHERE id = ?", {id});
    if (!row.step()) return std::nullopt;
    notes::Note note = readNote(row.requireBytes(0));
    if (note.id != id || note.tenantId != kLocal) {
        store::cloudFailure(QStringLiteral("The local note could not be validated."));
    }
    return note;
}

void LocalNotesStore::put(Db db, const notes::Note& note) {
    auto write = statement(db,
                           "INSERT INTO notes (id,payload) VALUES (?,?) "
                           "ON CONFLICT(id) DO UPDATE SET payload=excluded.payload",
                           {note.id, store::noteText(note)});
    write.run();
}

notes::Note LocalNotesStore::create(const notes::NoteInput& input, const QString& key) {
    return transaction([&](Db db) { return create(db, input, key); });
}

notes::Note LocalNotesStore::create(Db db, const notes::NoteInput& input, const QString& key) {
    const QString id = QStringLiteral("local-") + key;
    if (auto existing = get(db, id)) return *existing;

    const QString now = timestamp();
    const QString body = input.bodyMarkdown.value_or(QString());
    QJsonArray labels;
    if (input.labels) {
        for (const QString& label : *input.labels) labels.append(label);
    }
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("tenantId"), kLocal);
    object.insert(QStringLiteral("clientId"), key);
    object.insert(QStringLiteral("slug"), QJsonValue::Null);
    object.insert(QStringLiteral("title"), input.title.value_or(QStringLiteral("Untitled")));
    object.insert(QStringLiteral("bodyMarkdown"), body);
    object.insert(QStringLiteral("frontmatterJson"), store::inputObject(input.frontmatterJson));
    object.insert(QStringLiteral("folder"), store::inputFolder(input));
    object.insert(QStringLiteral("labels"), labels);
    object.insert(QStringLiteral("pinned"), input.pinned.value_or(false));
    object.insert(QStringLiteral("archived"), input.archived.value_or(false));
    object.insert(QStringLiteral("revision"), qint64(1));
    object.insert(QStringLiteral("contentHash"), hash(body));
    object.insert(QStringLiteral("source"), kLocal);
    object.insert(QStringLiteral("agentProvenanceJson"), store::inputObject(input.agentProvenanceJson));
    object.insert(QStringLiteral("deletedAt"), QJsonValue::Null);
    object.insert(QStringLiteral("createdAt"), now);
    object.insert(QStringLiteral("updatedAt"), now);

    notes::Note note = decode(object);
    put(db, note);
    return note;
}

notes::Note LocalNotesStore::update(const QString& id, const notes::NoteInput& input, std::optional<bool> deleted) {
    return transaction([&](Db db) { return update(db, id, input, deleted); });
}

notes::Note LocalNotesStore::update(Db db, const QString& id, const notes::NoteInput& input,
                                    std::optional<bool> deleted) {
    auto current = get(db, id);
    if (!current) store::cloudFailure(QStringLiteral("This local note no longer exists."));
    if (!input.baseRevision || *input.baseRevision != current->revision) conflict(*current);
    if (current->deletedAt && !deleted) store::cloudFailure(QStringLiteral("Restore this note before editing it."));

    const QString now = timestamp();
    QJsonObject object = payload(*current);
    if (input.title) object.insert(QStringLiteral("title"), *input.title);
    if (input.bodyMarkdown) {
        object.insert(QStringLiteral("bodyMarkdown"), *input.bodyMarkdown);
        object.insert(QStringLiteral("contentHash"), hash(*input.bodyMarkdown));
    }
    if (input.labels) object.insert(QStringLiteral("labels"), QJsonArray::fromStringList(*input.labels));
    if (input.pinned) object.insert(QStringLiteral("pinned"), *input.pinned);
    if (deleted) {
        object.insert(QStringLiteral("deletedAt"), *deleted ? QJsonValue(now) : QJsonValue(QJsonValue::Null));
    }
    object.insert(QStringLiteral("revision"), nextRevision(current->revision));
    object.insert(QStringLiteral("updatedAt"), now);

    notes::Note note = decode(object);
    put(db, note);
    return note;
}

std::vector<notes::NoteLabel> LocalNotesStore::labels() {
    const std::vector<notes::Note> notes = all(open());
    QMap<QString, qint64> counts;   // by canonical form
    QMap<QString, QString> names;   // canonical form → first spelling met
    for (const notes::Note& note : notes) {
        if (note.deletedAt) continue;
        QSet<QString> seen;
        for (const QString& label : note.labels) {
            const QString key = labelKey(label);
            if (seen.contains(key)) continue;
            seen.insert(key);
            if (!names.contains(key)) names.insert(key, label);
            ++counts[key];
        }
    }
    QStringList keys = counts.keys();
    std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) { return scalarLess(names[a], names[b]); });
    std::vector<notes::NoteLabel> out;
    out.reserve(std::size_t(keys.size()));
    for (const QString& key : keys) out.push_back(store::noteLabel(names.value(key), counts.value(key)));
    return out;
}

void LocalNotesStore::renameLabel(const QString& name, const std::optional<QString>& to) {
    transaction([&](Db db) { renameLabel(db, name, to); });
}

void LocalNotesStore::renameLabel(Db db, const QString& name, const std::optional<QString>& to) {
    const QString key = labelKey(name);
    const std::vector<notes::Note> notes = all(db);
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
        next = unique;

        QJsonObject object = payload(note);
        object.insert(QStringLiteral("labels"), QJsonArray::fromStringList(next));
        object.insert(QStringLiteral("revision"), nextRevision(note.revision));
        object.insert(QStringLiteral("updatedAt"), timestamp());
        put(db, decode(object));
    }
}

void LocalNotesStore::conflict(const notes::Note& current) {
    QJsonObject details;
    details.insert(QStringLiteral("current"), payload(current));
    store::throwNotesConflict(details);
}

} // namespace vellora
