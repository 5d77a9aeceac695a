#pragma once

#include <QString>
#include <QStringView>

namespace vellora {

// Spaces and line breaks of conversation text brought to one form, counted by
// user-perceived characters (grapheme clusters). Pure; any thread.
class TalkTranscriptText {
public:
    TalkTranscriptText() = delete;

    // Leading and trailing spaces and breaks go; a run of breaks becomes one
    // line feed or one blank line, keeping the spaces after its last break;
    // a run of spaces between visible characters becomes one space.
    static QString normalized(QStringView text);
    // Whether the text holds a character that is neither a break nor a space.
    static bool hasText(QStringView text);
    // Whether the text starts with a break, a space, an upper-case letter or
    // a letter of a script without case.
    static bool startsAfresh(QStringView text);
    // Whether every scalar of the character (one grapheme cluster) is a line
    // break of some kind.
    static bool isBreak(QStringView character);
};

} // namespace vellora
