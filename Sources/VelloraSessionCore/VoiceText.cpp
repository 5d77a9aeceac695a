/*
 * Implements the text rules on UTF-16 views. The blank and control-character tests walk whole
 * Unicode scalars through anyScalar, while trimming and the edge test look at single code units.
 */
#include "VelloraSessionCore/VoiceText.h"

#include "VelloraSupport/Utf8.h"

#include <QChar>

namespace vellora::voicetext {

namespace {
// Calls `visit` with each Unicode scalar; a lone surrogate is visited as is.
template <typename Visit>
bool anyScalar(QStringView text, Visit visit) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t scalar = text[i].unicode();
        // A valid pair becomes one scalar and uses up two units, so the extra step keeps its low
        // half from being visited again.
        if (QChar::isHighSurrogate(scalar) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (visit(scalar)) return true;
    }
    return false;
}
} // namespace

bool isWhitespace(char32_t scalar) noexcept {
    // QChar::isSpace covers the separators, U+0009 to U+000D and U+0085.
    return QChar::isSpace(scalar);
}

bool isBlank(QStringView text) noexcept {
    // Empty text has no scalar to visit, so it counts as blank.
    return !anyScalar(text, [](char32_t scalar) { return !isWhitespace(scalar); });
}

bool hasSurroundingWhitespace(QStringView text) noexcept {
    if (text.isEmpty()) return false;
    // Every whitespace scalar lies in the Basic Multilingual Plane.
    return isWhitespace(text.front().unicode()) || isWhitespace(text.back().unicode());
}

bool hasControlCharacter(QStringView text) noexcept {
    return anyScalar(text, [](char32_t scalar) {
        const QChar::Category category = QChar::category(scalar);
        return category == QChar::Other_Control || category == QChar::Other_Format;
    });
}

QStringView trimmed(QStringView text) noexcept {
    qsizetype begin = 0;
    // The second loop stops at begin, so all-blank text gives an empty view. The result points
    // into the caller's text.
    qsizetype end = text.size();
    while (begin < end && isWhitespace(text[begin].unicode())) ++begin;
    while (end > begin && isWhitespace(text[end - 1].unicode())) --end;
    return text.mid(begin, end - begin);
}

bool equal(QStringView a, QStringView b) { return a == b || utf8::canonicallyEqual(a, b); }

// UTF-16 order would differ: U+1F600 starts with unit D83D, below U+FF5E, yet its UTF-8 bytes sort
// after it.
bool bytesLess(const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }

} // namespace vellora::voicetext
