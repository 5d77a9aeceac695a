#include "VelloraProduct/Presenters/Library/TitleLine.h"

#include "VelloraSupport/Utf8.h"

namespace vellora {

QString titleLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit == QChar::ObjectReplacementCharacter) continue;
        // A tab (pasted: the field's Tab key moves on) is a space too.
        if (!utf8::isLineBreak(unit.unicode()) && unit != u'\t') {
            line.append(unit);
            continue;
        }
        if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        line.append(u' ');
    }
    return line;
}

} // namespace vellora
