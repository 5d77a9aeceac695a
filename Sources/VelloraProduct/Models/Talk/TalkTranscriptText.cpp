/*
 * Brings conversation text to one spacing form and answers small questions about how a text begins
 * and what it holds. Each public method sorts grapheme clusters into break, space or visible
 * through kindOf. While normalizing, a gap is only remembered, and it is written when the next
 * visible character arrives, which is how leading and trailing gaps vanish.
 */
#include "VelloraProduct/Models/Talk/TalkTranscriptText.h"

#include "VelloraProduct/Models/Talk/TalkGraphemes.h"

#include "VelloraSupport/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace vellora {
namespace {

enum class Kind { lineBreak, space, visible };

// One walk over the character's scalars decides its kind.
Kind kindOf(QStringView character) {
    const auto* units = reinterpret_cast<const UChar*>(character.utf16());
    const auto length = int32_t(character.size());
    // An empty view leaves both flags false and so counts as visible.
    bool allBreaks = length > 0;
    bool allWhiteSpace = length > 0;
    for (int32_t index = 0; index < length && (allBreaks || allWhiteSpace);) {
        UChar32 scalar = 0;
        U16_NEXT(units, index, length, scalar);
        // Printable ASCII settles the kind at once. A mixed cluster, such as a space with a
        // combining accent, clears both flags and is visible too.
        if (scalar > 0x20 && scalar < 0x7F) return Kind::visible;
        allBreaks = allBreaks && utf8::isLineBreak(char32_t(scalar));
        allWhiteSpace = allWhiteSpace && u_isUWhiteSpace(scalar);
    }
    // Breaks are tested first because a line feed is also Unicode white space and sets both flags.
    if (allBreaks) return Kind::lineBreak;
    return allWhiteSpace ? Kind::space : Kind::visible;
}

QString caseMapped(QStringView text, bool lower) {
    // Full case mapping can lengthen text: "ß" becomes "SS", and a few letters grow to three
    // units.
    QString result(text.size() * 3 + 4, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const auto map = lower ? u_strToLower : u_strToUpper;
    // The empty locale is ICU's root locale, so the result does not depend on the user's language.
    const int32_t length = map(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()),
                               reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), "", &status);
    if (U_FAILURE(status)) return text.toString();
    result.truncate(length);
    return result;
}

} // namespace

bool TalkTranscriptText::isBreak(QStringView character) { return kindOf(character) == Kind::lineBreak; }

QString TalkTranscriptText::normalized(QStringView text) {
    QString output;
    output.reserve(utf8::byteLength(text));
    // pendingSpace is only a view, so the replacement space needs storage that outlives the loop
    // step.
    static const QString plainSpace = QStringLiteral(" ");
    qsizetype breaks = 0;
    QStringView pendingSpace;
    qsizetype spaceRun = 0;
    // Spaces after the last break, and the visible characters not yet
    // written: each a stretch of the input, appended whole.
    qsizetype indentStart = -1;
    qsizetype indentEnd = -1;
    qsizetype runStart = -1;
    qsizetype runEnd = -1;
    const auto flushRun = [&] {
        if (runStart >= 0) output.append(text.sliced(runStart, runEnd - runStart));
        runStart = runEnd = -1;
    };
    TalkGraphemes graphemes(text);
    for (QStringView character = graphemes.next(); !character.isEmpty(); character = graphemes.next()) {
        // This holds only while the clusters are views into text itself, not copies.
        const qsizetype offset = character.data() - text.data();
        switch (kindOf(character)) {
        case Kind::lineBreak:
            ++breaks;
            // Spaces before a break are dropped: "a \n\n\n  b" counts three breaks, keeps the last
            // two spaces as indent and gives "a\n\n  b".
            pendingSpace = {};
            spaceRun = 0;
            indentStart = indentEnd = -1;
            break;
        case Kind::space:
            if (breaks >= 1) {
                if (indentStart < 0) indentStart = offset;
                indentEnd = offset + character.size();
            } else {
                ++spaceRun;
                // A lone no-break space survives as itself, while a tab or a run of two or more
                // becomes a plain space.
                pendingSpace = spaceRun == 1 && character != u"\t" ? character : QStringView(plainSpace);
            }
            break;
        case Kind::visible:
            if (runEnd == offset && breaks == 0 && spaceRun == 0) {
                runEnd = offset + character.size();
                break;
            }
            // Flushed before the emptiness test, or the gap after the first run would pass for a
            // leading one and be lost.
            flushRun();
            if (!output.isEmpty()) {
                if (breaks >= 1) {
                    output.append(breaks == 1 ? u"\n" : u"\n\n");
                    if (indentStart >= 0) output.append(text.sliced(indentStart, indentEnd - indentStart));
                } else if (!pendingSpace.isEmpty()) {
                    output.append(pendingSpace);
                }
            }
            runStart = offset;
            runEnd = offset + character.size();
            breaks = 0;
            pendingSpace = {};
            spaceRun = 0;
            indentStart = indentEnd = -1;
            break;
        }
    }
    flushRun();
    return output;
}

bool TalkTranscriptText::hasText(QStringView text) {
    TalkGraphemes graphemes(text);
    for (QStringView character = graphemes.next(); !character.isEmpty(); character = graphemes.next())
        if (kindOf(character) == Kind::visible) return true;
    return false;
}

bool TalkTranscriptText::startsAfresh(QStringView text) {
    TalkGraphemes graphemes(text);
    const QStringView first = graphemes.next();
    if (first.isEmpty()) return false;
    if (kindOf(first) != Kind::visible) return true;
    UChar32 scalar = 0;
    int32_t index = 0;
    U16_NEXT(reinterpret_cast<const UChar*>(first.utf16()), index, int32_t(first.size()), scalar);
    if (!u_isalpha(scalar)) return false;
    const QString lower = caseMapped(first, true);
    const QString upper = caseMapped(first, false);
    // "A" changes only when lowered, "a" only when raised. A letter without case changes in
    // neither direction, so both flags are false and the result is true.
    const bool uppercase = lower != first && upper == first;
    const bool lowercase = upper != first && lower == first;
    return uppercase || !lowercase;
}

} // namespace vellora
