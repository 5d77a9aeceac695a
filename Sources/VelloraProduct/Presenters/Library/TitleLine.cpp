#include "VelloraProduct/Presenters/Library/TitleLine.h"

namespace vellora {
namespace {

bool isLineBreak(QChar unit) {
    switch (unit.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString titleLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit == QChar::ObjectReplacementCharacter) continue;
        // A tab (pasted: the field's Tab key moves on) is a space too.
        if (!isLineBreak(unit) && unit != u'\t') {
            line.append(unit);
            continue;
        }
        if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        line.append(u' ');
    }
    return line;
}

} // namespace vellora
