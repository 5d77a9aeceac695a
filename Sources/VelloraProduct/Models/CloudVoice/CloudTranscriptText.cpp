#include "VelloraProduct/Models/CloudVoice/CloudTranscriptText.h"

#include <algorithm>

namespace vellora {

namespace {

using Turn = CloudTranscriptText::Turn;
using Iterator = std::vector<Turn>::const_iterator;

// Only white space and line breaks; read without making a trimmed copy.
bool blank(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

bool holdsWords(const Turn& turn) { return turn.completed && !blank(turn.text); }

Iterator nextWithWords(Iterator at, Iterator end) { return std::find_if(at, end, holdsWords); }

// A turn copied from the last change shares its texts, so the pointers
// decide at once; equal words in another buffer are equal all the same.
bool sameWords(const QString& a, const QString& b) { return (a.constData() == b.constData() && a.size() == b.size()) || a == b; }

bool sameTurn(const Turn& a, const Turn& b) {
    return a.completed == b.completed && a.usageSeconds == b.usageSeconds && sameWords(a.itemID, b.itemID)
           && sameWords(a.text, b.text);
}

void appendJoined(QString& text, Iterator from, Iterator end) {
    qsizetype length = text.size();
    for (Iterator it = from; it != end; ++it)
        if (holdsWords(*it)) length += it->text.size() + (length > 0 ? 2 : 0);
    if (length == text.size()) return;
    // One allocation of the exact length, filled in place.
    qsizetype at = text.size();
    text.resize(length);
    QChar* out = text.data() + at;
    for (Iterator it = from; it != end; ++it) {
        if (!holdsWords(*it)) continue;
        if (at > 0) {
            *out++ = u'\n';
            *out++ = u'\n';
        }
        out = std::copy_n(it->text.constData(), it->text.size(), out);
        at += it->text.size() + 2;
    }
}

} // namespace

QString CloudTranscriptText::join(const std::vector<Turn>& turns) {
    QString text;
    appendJoined(text, turns.begin(), turns.end());
    return text;
}

void CloudTranscriptText::update(const std::vector<Turn>& turns) {
    // Walks the turns with words of the last change and of this one side by
    // side: the text stands while they agree and grows by what follows.
    Iterator before = nextWithWords(m_turns.cbegin(), m_turns.cend());
    Iterator now = nextWithWords(turns.cbegin(), turns.cend());
    while (before != m_turns.cend() && now != turns.cend() && sameWords(before->text, now->text)) {
        before = nextWithWords(before + 1, m_turns.cend());
        now = nextWithWords(now + 1, turns.cend());
    }
    const bool extends = before == m_turns.cend();

    // Only the turns that changed are copied: the others keep the texts they
    // share with the session's, with no reference count touched.
    if (m_turns.size() > turns.size()) m_turns.resize(turns.size());
    for (std::size_t i = 0; i < m_turns.size(); ++i)
        if (!sameTurn(m_turns[i], turns[i])) m_turns[i] = turns[i];
    m_turns.insert(m_turns.end(), turns.begin() + std::ptrdiff_t(m_turns.size()), turns.end());

    if (extends)
        appendJoined(m_text, now, turns.cend());
    else
        m_text = join(turns);
}

void CloudTranscriptText::clear() {
    m_turns.clear();
    m_text.clear();
}

} // namespace vellora
