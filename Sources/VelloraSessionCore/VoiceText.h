#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <type_traits>
#include <vector>

// Text rules shared by the voice, talk and organization records: sizes in
// UTF-8 bytes, blank texts, control characters, and equality by canonical
// equivalence.
namespace vellora::voicetext {

// Whitespace or a line break: Unicode separators, U+0009 to U+000D, U+0085.
bool isWhitespace(char32_t scalar) noexcept;

// True when the text is empty after trimming whitespace and line breaks.
bool isBlank(QStringView text) noexcept;

// True when the text starts or ends with whitespace or a line break.
bool hasSurroundingWhitespace(QStringView text) noexcept;

// True when any scalar is of general category Cc or Cf.
bool hasControlCharacter(QStringView text) noexcept;

// The text without leading and trailing whitespace and line breaks.
QStringView trimmed(QStringView text) noexcept;

// Canonical equivalence (the equality of record texts).
bool equal(QStringView a, QStringView b);

// Comparison of UTF-8 bytes (which is Unicode scalar order).
bool bytesLess(const QString& a, const QString& b);

} // namespace vellora::voicetext

namespace vellora::voicerecord {

// Field-by-field equality of record members: texts by canonical
// equivalence, lists element by element in order, optionals equal when both
// are absent or both present and equal.
inline bool same(const QString& a, const QString& b) { return voicetext::equal(a, b); }
inline bool same(qint64 a, qint64 b) { return a == b; }
inline bool same(bool a, bool b) { return a == b; }

template <typename E>
requires std::is_enum_v<E>
bool same(E a, E b) { return a == b; }

template <typename T>
bool same(const T& a, const T& b) requires requires {
    a == b;
} &&(!std::is_enum_v<T>) {
    return a == b;
}

inline bool same(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

template <typename T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}

template <typename T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

} // namespace vellora::voicerecord
