#pragma once

#include <QStringView>
#include <vector>

struct UBreakIterator;

namespace vellora {

// Walks the extended grapheme clusters of a text with the thread's one
// character break iterator (opening one costs far more than a pass over a
// line). Views point into the walked text; one walker per thread at a time.
class TalkGraphemes {
public:
    explicit TalkGraphemes(QStringView text);
    TalkGraphemes(const TalkGraphemes&) = delete;
    TalkGraphemes& operator=(const TalkGraphemes&) = delete;

    // The next cluster, or an empty view at the end.
    QStringView next();

    static std::vector<QStringView> all(QStringView text);

private:
    QStringView m_text;
    UBreakIterator* m_iterator = nullptr;
    int m_start = 0;
};

} // namespace vellora
