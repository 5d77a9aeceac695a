/*
 * Finds the next match for a find bar, first from the given position and then, when that fails,
 * over the whole text.
 */
#include "VelloraProduct/Library/TextSearch.h"

#include <algorithm>

namespace vellora {

int findInText(const QString& text, const QString& query, int from, bool backwards) {
    if (query.isEmpty() || text.isEmpty()) return -1;
    if (!backwards) {
        const qsizetype found = from < text.size() ? text.indexOf(query, std::max(from, 0), Qt::CaseInsensitive) : -1;
        return int(found >= 0 ? found : text.indexOf(query, 0, Qt::CaseInsensitive));
    }
    // In "abcabc", "abc" backwards from 3 searches from 2 and lands on 0.
    const qsizetype found =
        from > 0 ? text.lastIndexOf(query, std::min<qsizetype>(from, text.size()) - 1, Qt::CaseInsensitive) : -1;
    return int(found >= 0 ? found : text.lastIndexOf(query, -1, Qt::CaseInsensitive));
}

} // namespace vellora
