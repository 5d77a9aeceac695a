#include "NotesLib/NoteTextPool.h"

#include "NotesLib/detail/NoteMembers.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace notes {

Note NoteTextPool::note(const QByteArray& json) {
    detail::RecordReader in(json);
    if (!in.startsWithObject()) return Note::fromJson(json); // throws the reader's error
    detail::NoteMembers members;
    members.read(in, in.topLevel(), this);
    in.finish();
    Note out = members.note();
    out.labels = texts(std::move(out.labels));
    return out;
}

NoteBytes NoteTextPool::noteBytes(const QByteArray& json) {
    detail::RecordReader in(json);
    if (!in.startsWithObject()) return {Note::fromJson(json)}; // throws the reader's error
    detail::NoteMembers members;
    members.read(in, in.topLevel(), this, true);
    in.finish();
    NoteBytes out = members.noteBytes();
    out.note.labels = texts(std::move(out.note.labels));
    return out;
}

QString NoteTextPool::plain(QByteArrayView latin1) {
    for (const Recent& recent : m_recent)
        if (!recent.value.isNull() && QByteArrayView(recent.key) == latin1) return recent.value;
    // The raw view spares a copy of the key for a text met before.
    const QByteArray key = QByteArray::fromRawData(latin1.data(), latin1.size());
    auto found = m_plain.constFind(key);
    if (found == m_plain.cend()) found = m_plain.insert(QByteArray(latin1.data(), latin1.size()), QString::fromLatin1(latin1));
    Recent& recent = m_recent[m_nextRecent];
    m_nextRecent = (m_nextRecent + 1) % int(std::size(m_recent));
    recent = {found.key(), *found};
    return *found;
}

QString NoteTextPool::text(QString value) {
    const auto found = m_texts.constFind(value);
    if (found != m_texts.cend()) return *found;
    m_texts.insert(value);
    return value;
}

QStringList NoteTextPool::texts(QStringList values) {
    if (values.isEmpty()) return values;
    // The texts are pooled already: equal lists hold the same texts, so the
    // comparison is mostly of pointers. Only a few recent sets are kept.
    const auto found = std::find(m_lists.cbegin(), m_lists.cend(), values);
    if (found != m_lists.cend()) return *found;
    if (m_lists.size() == 16) m_lists.removeFirst();
    m_lists.append(values);
    return values;
}

} // namespace notes
