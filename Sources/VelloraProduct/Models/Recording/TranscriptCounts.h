#pragma once

#include <QString>
#include <QTextBoundaryFinder>

namespace vellora::recording {

// User-perceived characters (grapheme clusters) of a transcript.
inline qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

// Runs of non-whitespace characters.
inline qsizetype wordCount(const QString& text) {
    qsizetype words = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

} // namespace vellora::recording
