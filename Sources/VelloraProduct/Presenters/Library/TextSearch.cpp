/*
 * Searches text without regard to case and words a match's place among the others. No state is
 * kept between calls, so a position is only meaningful with the text it came from.
 */
#include "VelloraProduct/Presenters/Library/TextSearch.h"

#include <algorithm>

namespace vellora {

int findInText(const QString& text, const QString& query, int from, bool backwards) {
    if (query.isEmpty() || text.isEmpty()) return -1;
    if (!backwards) {
        const qsizetype found = from < text.size() ? text.indexOf(query, std::max(from, 0), Qt::CaseInsensitive) : -1;
        return int(found >= 0 ? found : text.indexOf(query, 0, Qt::CaseInsensitive));
    }
    // The minus one excludes a match at `from` itself. From 0 it goes straight to the wrap, since
    // lastIndexOf takes -1 as the last character.
    const qsizetype found =
        from > 0 ? text.lastIndexOf(query, std::min<qsizetype>(from, text.size()) - 1, Qt::CaseInsensitive) : -1;
    return int(found >= 0 ? found : text.lastIndexOf(query, -1, Qt::CaseInsensitive));
}

FindStatus FindStatus::of(const QString& text, const QString& query, int at) {
    if (query.isEmpty()) return {};
    int count = 0;
    int ordinal = 0;
    // Stepping by the query's length counts "aa" twice in "aaaa", not three times.
    for (qsizetype found = text.indexOf(query, 0, Qt::CaseInsensitive); found >= 0;
         found = text.indexOf(query, found + query.size(), Qt::CaseInsensitive)) {
        ++count;
        if (found <= at) ordinal = count;
    }
    if (count == 0) return {QStringLiteral("No matches"), true};
    // With matches at 0, 4 and 9, `at` 4 gives "2 of 3"; a position before the first match still
    // reads as 1.
    return {QString::number(std::max(ordinal, 1)) + QStringLiteral(" of ") + QString::number(count), false};
}

QVariantMap TextSearch::status(const QString& text, const QString& query, int at) const {
    const FindStatus s = FindStatus::of(text, query, at);
    return {{QStringLiteral("text"), s.text}, {QStringLiteral("noMatch"), s.noMatch}};
}

} // namespace vellora
