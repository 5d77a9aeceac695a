/*
 * Measures and cuts UTF-16 text by UTF-8 bytes, scalars or grapheme clusters, and compares and
 * splits it. A high surrogate directly followed by a low one is one scalar, and a lone surrogate
 * is one by itself, in the byte and scalar functions alike, so that cuts and counts agree.
 * Grapheme boundaries come from QTextBoundaryFinder.
 */
#include "VelloraSupport/Utf8.h"

#include <QTextBoundaryFinder>

namespace vellora::utf8 {

qsizetype byteLength(QStringView text) noexcept {
    qsizetype bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            // The pair was counted whole, so its low half must be skipped, or it would add 1 more
            // byte as a lone surrogate.
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            bytes += 1; // QString::toUtf8 writes a lone surrogate as "?"
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

namespace {
// Index just past the `count`th scalar, or text.size().
qsizetype scalarBoundary(QStringView text, qsizetype count) noexcept {
    qsizetype i = 0;
    const qsizetype size = text.size();
    for (qsizetype n = 0; n < count && i < size; ++n) {
        if (QChar::isHighSurrogate(text[i].unicode()) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode()))
            i += 2;
        else
            i += 1;
    }
    return i;
}
} // namespace

qsizetype scalarCount(QStringView text) noexcept {
    qsizetype n = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i, ++n) {
        if (QChar::isHighSurrogate(text[i].unicode()) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) ++i;
    }
    return n;
}

QString prefixScalars(QStringView text, qsizetype count) {
    if (count <= 0) return {};
    return text.left(scalarBoundary(text, count)).toString();
}

QString prefixGraphemes(QStringView text, qsizetype count) {
    if (count <= 0) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), static_cast<int>(text.size()));
    qsizetype n = 0;
    while (finder.toNextBoundary() != -1) {
        // The finder starts at 0, so its first step gives the end of the first cluster. A text
        // with fewer clusters leaves the loop and is returned whole.
        if (++n == count) return text.left(finder.position()).toString();
    }
    return text.toString();
}

qsizetype graphemeCount(QStringView text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), static_cast<int>(text.size()));
    qsizetype n = 0;
    while (finder.toNextBoundary() != -1) ++n;
    return n;
}

QString prefixFittingBytes(QStringView text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        const qsizetype next = scalarBoundary(text.mid(i), 1) + i;
        const qsizetype cost = byteLength(text.mid(i, next - i));
        // Stops at the first scalar that does not fit, since the result must be a prefix: "a€b"
        // with 3 bytes gives "a", as 1 + 3 > 3.
        if (bytes + cost > maxBytes) break;
        bytes += cost;
        i = next;
    }
    return text.left(i).toString();
}

bool canonicallyEqual(QStringView a, QStringView b) {
    if (a == b) return true;
    return a.toString().normalized(QString::NormalizationForm_D) == b.toString().normalized(QString::NormalizationForm_D);
}

QStringList nonEmptyLines(QStringView text) {
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the last unit so that a final line without a break is added too. In
    // "a\r\nb" the CR adds "a", the LF finds i == start and adds nothing, and the end adds "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i].unicode())) continue;
        if (i > start) lines.append(text.sliced(start, i - start).toString());
        start = i + 1;
    }
    return lines;
}

} // namespace vellora::utf8
