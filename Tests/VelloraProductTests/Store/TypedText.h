#pragma once

#include <QString>

// The body of the long note the crash writer types into after `keys` keys:
// a megabyte of text with characters of two, three and four UTF-8 bytes and
// every character the note's JSON escapes, then what was typed.
inline QString typedBody(qint64 keys) {
    static const QString start = QStringLiteral("Été 🍁 \"quoted\" / back\\slash\ttab\n").repeated(30'000);
    return start + QStringLiteral("typed ") + QString::number(keys);
}
