/*
 * Thin conversions between a note value and its stored JSON form, plus small builders for the
 * inputs and labels the store makes itself. Reading goes through the note reader, so its errors
 * reach the caller unchanged. Nothing here keeps state, apart from the text pool a caller passes
 * in.
 */
#include "VelloraProduct/Store/NoteEncoding.h"

namespace vellora::store {

// Encodes the whole note just to measure it, so the cost grows with the body.
qsizetype noteTextBytes(const notes::Note& note) { return note.toJson().size(); }

notes::Note noteFromText(const QString& text) { return notes::Note::fromJson(text.toUtf8()); }

notes::Note noteFromBytes(const QByteArray& bytes) { return notes::Note::fromJson(bytes); }

notes::Note noteFromBytes(const QByteArray& bytes, notes::NoteTextPool& pool) { return pool.note(bytes); }

QJsonObject noteObject(const notes::Note& note) { return note.toJsonValue().toQJsonValue().toObject(); }

notes::Note noteFromObject(const QJsonObject& object) { return notes::Note::fromJson(object); }

std::optional<QString> noteFolder(const notes::Note& note, const std::optional<notes::JSONValue>& folder) {
    // An explicit null and an absent folder both mean no folder; an empty text is still passed on
    // as a text.
    if (!folder || folder->isNull()) return std::nullopt;
    if (auto text = folder->string()) return text;
    // Let the note reader report the member exactly as it reports it in a row.
    QJsonObject object = noteObject(note);
    object.insert(QStringLiteral("folder"), folder->toQJsonValue());
    return notes::Note::fromJson(object).folder;
}

notes::NoteInput noteInput(const QString& title, const QString& body, const std::optional<QStringList>& labels) {
    return notes::NoteInput(std::nullopt, title, body, labels, std::nullopt, std::nullopt);
}

void setProvenance(notes::NoteInput& input, const QJsonObject& provenance) {
    // Replaces the whole provenance member rather than merging into it.
    input.agentProvenanceJson = notes::JSONValue::fromQJsonValue(provenance).object();
}

notes::NoteLabel noteLabel(const QString& name, qint64 count) {
    notes::NoteLabel label;
    label.name = name;
    label.count = count;
    return label;
}

} // namespace vellora::store
