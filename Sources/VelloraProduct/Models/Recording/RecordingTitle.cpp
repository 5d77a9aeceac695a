#include "VelloraProduct/Models/Recording/RecordingTitle.h"

#include <QTextBoundaryFinder>

namespace vellora {

namespace {

constexpr int titleCharacters = 70;

bool endsLine(QChar c) {
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QString firstCharacters(const QString& line, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    int taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return line;
        end = next;
        ++taken;
    }
    return line.left(end);
}

} // namespace

QString recordingTitle(const QString& transcript) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= transcript.size(); ++i) {
        if (i < transcript.size() && !endsLine(transcript.at(i))) continue;
        if (i > start) return firstCharacters(transcript.mid(start, i - start), titleCharacters);
        start = i + 1;
    }
    return QStringLiteral("Voice note");
}

} // namespace vellora
