#pragma once

#include <QString>

// The title and body of the benchmarks' sample note `i`: a heading and a
// short paragraph, four times.
inline QString sampleNoteTitle(int i) { return QStringLiteral("Note %1").arg(i); }
inline QString sampleNoteBody(int i) {
    return QStringLiteral("## Heading %1\nA paragraph of a typical note body. ").arg(i).repeated(4);
}
