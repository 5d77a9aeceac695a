/*
 * Splits text into user-perceived characters with ICU's character break iterator. Constructing a
 * walker points the thread's shared iterator at the text, and repeated calls to next() then cut
 * out the span between neighbouring boundaries. Starting a second walker on the same thread
 * redirects that iterator, so one walk has to end before another begins.
 */
#include "VelloraProduct/Models/Talk/TalkGraphemes.h"

#include <unicode/ubrk.h>

#include <memory>

namespace vellora {
namespace {

struct BreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

UBreakIterator* threadIterator() {
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorClose> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UBreakIterator, BreakIteratorClose>(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    }();
    return iterator.get();
}

} // namespace

TalkGraphemes::TalkGraphemes(QStringView text) : m_text(text), m_iterator(threadIterator()) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads the caller's buffer in place, so the text must outlive the walk.
    ubrk_setText(m_iterator, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    m_start = ubrk_first(m_iterator);
}

QStringView TalkGraphemes::next() {
    const int32_t end = ubrk_next(m_iterator);
    if (end == UBRK_DONE || end <= m_start) return {};
    // For "e", a combining acute accent and "x", the boundaries are 0, 2 and 3, giving views of
    // length 2 and then 1.
    const QStringView character = m_text.sliced(m_start, end - m_start);
    m_start = end;
    return character;
}

std::vector<QStringView> TalkGraphemes::all(QStringView text) {
    std::vector<QStringView> result;
    TalkGraphemes graphemes(text);
    for (QStringView character = graphemes.next(); !character.isEmpty(); character = graphemes.next())
        result.push_back(character);
    return result;
}

} // namespace vellora
