/*
 * Scans the transcript once for its first line with content and cuts that line at a grapheme
 * boundary, so no combined character is split.
 */
#include "VelloraProduct/Models/Recording/RecordingTitle.h"

#include "VelloraSupport/Utf8.h"

#include <QTextBoundaryFinder>

namespace vellora {

namespace {

constexpr int titleCharacters = 70;

QString firstCharacters(const QString& line, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    int taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        // The line ran out before the count was reached, so it is returned whole.
        if (next < 0) return line;
        end = next;
        ++taken;
    }
    return line.left(end);
}

} // namespace

QString recordingTitle(const QString& transcript) {
    qsizetype start = 0;
    // The extra step at i == size closes a last line that has no break. For "\r\nHi", the two
    // breaks move start to 2, and i = 4 yields "Hi".
    for (qsizetype i = 0; i <= transcript.size(); ++i) {
        if (i < transcript.size() && !utf8::isLineBreak(transcript.at(i).unicode())) continue;
        if (i > start) return firstCharacters(transcript.mid(start, i - start), titleCharacters);
        start = i + 1;
    }
    return QStringLiteral("Voice note");
}

} // namespace vellora
