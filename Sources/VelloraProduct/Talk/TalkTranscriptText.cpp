/*
 * Tidies the white space of transcript text and tells whether a piece holds anything but white
 * space and whether it begins something new. The text is walked by grapheme, so a letter and its
 * combining marks are judged together. Each grapheme is a break, a space or text: it is one of the
 * first two only if all its scalars qualify, and isSpace() leaves out whatever isBreak() accepts.
 */
#include "TalkTranscriptText.h"

#include "TalkGraphemes.h"

#include "VelloraSupport/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <unordered_set>

namespace vellora {
namespace {

const std::unordered_set<char32_t>& breakScalars() {
    static const std::unordered_set<char32_t> scalars{0x000A, 0x000D, 0x000B, 0x000C, 0x0085, 0x2028, 0x2029};
    return scalars;
}

template <typename Predicate>
bool everyScalar(QStringView character, Predicate predicate) {
    // Without this test an empty view would satisfy every predicate, and the end of the text would
    // pass as a break.
    if (character.isEmpty())
        return false;
    const auto* units = reinterpret_cast<const UChar*>(character.utf16());
    const auto length = int32_t(character.size());
    for (int32_t index = 0; index < length;) {
        UChar32 scalar = 0;
        // U16_NEXT moves the index itself, by one unit or by two for a surrogate pair, so the loop
        // header has no increment.
        U16_NEXT(units, index, length, scalar);
        if (!predicate(char32_t(scalar)))
            return false;
    }
    return true;
}

bool isSpace(QStringView character) {
    return !TalkTranscriptText::isBreak(character)
           && everyScalar(character, [](char32_t scalar) { return u_isUWhiteSpace(UChar32(scalar)) != 0; });
}

QString caseMapped(QStringView text, bool lower) {
    // Case mapping can lengthen text, as "ß" becomes "SS", hence the room: one unit gets a buffer
    // of 1 * 3 + 4 = 7. If the mapping fails, the text comes back unchanged.
    QString result(text.size() * 3 + 4, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const auto map = lower ? u_strToLower : u_strToUpper;
    const int32_t length = map(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()),
                               reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), "", &status);
    if (U_FAILURE(status))
        return text.toString();
    result.truncate(length);
    return result;
}

} // namespace

// CR LF delivered as one grapheme is a single break, since both scalars are in the set.
bool TalkTranscriptText::isBreak(QStringView character) {
    return everyScalar(character, [](char32_t scalar) { return breakScalars().contains(scalar); });
}

// White space is held back until the next text character, so it vanishes at both ends. One break
// stays one, more become two, and the last line's indentation is kept: "  a \t b\n\n\n  c " gives
// "a b\n\n  c".
QString TalkTranscriptText::normalized(QStringView text) {
    QString output;
    output.reserve(utf8::byteLength(text));
    qsizetype breaks = 0;
    QStringView pendingSpace;
    static const QString plainSpace = QStringLiteral(" ");
    qsizetype spaceRun = 0;
    qsizetype indentStart = -1;
    qsizetype indentEnd = -1;
    TalkGraphemes graphemes(text);
    for (QStringView character = graphemes.next(); !character.isEmpty(); character = graphemes.next()) {
        if (isBreak(character)) {
            ++breaks;
            // Spaces before a break are dropped, and so is the indentation of a blank line.
            pendingSpace = {};
            spaceRun = 0;
            indentStart = indentEnd = -1;
        } else if (isSpace(character)) {
            // Spaces after a break are a contiguous stretch of the input.
            const qsizetype offset = character.data() - text.data();
            if (breaks >= 1) {
                if (indentStart < 0)
                    indentStart = offset;
                indentEnd = offset + character.size();
            } else {
                ++spaceRun;
                // A lone space character is kept as it is, while a tab or a longer run becomes one
                // plain space. The view needs storage that outlives this pass, hence the static
                // string.
                pendingSpace = spaceRun == 1 && character != u"\t" ? character : QStringView(plainSpace);
            }
        } else {
            if (!output.isEmpty()) {
                if (breaks >= 1) {
                    output.append(breaks == 1 ? u"\n" : u"\n\n");
                    if (indentStart >= 0)
                        output.append(text.sliced(indentStart, indentEnd - indentStart));
                } else if (!pendingSpace.isEmpty()) {
                    output.append(pendingSpace);
                }
            }
            output.append(character);
            breaks = 0;
            pendingSpace = {};
            spaceRun = 0;
            indentStart = indentEnd = -1;
        }
    }
    return output;
}

bool TalkTranscriptText::hasText(QStringView text) {
    TalkGraphemes graphemes(text);
    for (QStringView character = graphemes.next(); !character.isEmpty(); character = graphemes.next())
        if (!isBreak(character) && !isSpace(character))
            return true;
    return false;
}

bool TalkTranscriptText::startsAfresh(QStringView text) {
    TalkGraphemes graphemes(text);
    const QStringView first = graphemes.next();
    if (first.isEmpty())
        return false;
    if (isBreak(first) || isSpace(first))
        return true;
    // Only the grapheme's first scalar decides whether it is a letter; a digit or punctuation does
    // not start afresh.
    UChar32 scalar = 0;
    int32_t index = 0;
    U16_NEXT(reinterpret_cast<const UChar*>(first.utf16()), index, int32_t(first.size()), scalar);
    if (!u_isalpha(scalar))
        return false;
    const QString lower = caseMapped(first, true);
    const QString upper = caseMapped(first, false);
    // "A" equals its upper form only and starts afresh; "a" equals its lower form only and does
    // not. A letter without case equals both, so neither flag is set and it starts afresh.
    const bool uppercase = lower != first && upper == first;
    const bool lowercase = upper != first && lower == first;
    return uppercase || !lowercase;
}

} // namespace vellora
