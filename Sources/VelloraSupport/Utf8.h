#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text measures that match what is stored and sent: lengths in UTF-8 bytes,
// cuts at Unicode scalars or grapheme clusters, never at UTF-16 units.
namespace vellora::utf8 {

// Number of bytes of `text` in UTF-8, counted without allocating; always
// equal to text.toUtf8().size() (a lone surrogate is written as one "?").
qsizetype byteLength(QStringView text) noexcept;

// Number of Unicode scalars (code points).
qsizetype scalarCount(QStringView text) noexcept;

// The first `count` Unicode scalars of `text` (all of it when shorter).
QString prefixScalars(QStringView text, qsizetype count);

// The first `count` extended grapheme clusters of `text`.
QString prefixGraphemes(QStringView text, qsizetype count);

// Number of extended grapheme clusters.
qsizetype graphemeCount(QStringView text);

// Longest prefix whose UTF-8 form holds at most `maxBytes` bytes, cut at a
// scalar boundary.
QString prefixFittingBytes(QStringView text, qsizetype maxBytes);

// Unicode canonical equivalence (equal after NFD normalisation).
bool canonicallyEqual(QStringView a, QStringView b);

// Whether `scalar` ends a line: line feed, line tabulation, form feed,
// carriage return, next line, line separator or paragraph separator.
constexpr bool isLineBreak(char32_t scalar) noexcept {
    switch (scalar) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The lines of `text` that are not empty, cut at every line break (so that
// a CR LF pair ends one line).
QStringList nonEmptyLines(QStringView text);

} // namespace vellora::utf8
