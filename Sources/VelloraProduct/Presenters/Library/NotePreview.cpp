#include "VelloraProduct/Presenters/Library/NotePreview.h"

#include "VelloraSupport/Utf8.h"

#include <QRegularExpression>

namespace vellora {

namespace {

// Blank for the trimming of a line: general category Zs and the tab.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool hasContent(QStringView line) {
    for (QChar c : line)
        if (!isBlank(c)) return true;
    return false;
}

// The first line with content, untrimmed; empty when there is none.
QStringView firstContentLine(QStringView body) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i < body.size() && !utf8::isLineBreak(body[i].unicode())) continue;
        const QStringView line = body.sliced(start, i - start);
        if (hasContent(line)) return line;
        start = i + 1;
    }
    return {};
}

constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

// Whether a marker can start the line: its first non-space character opens
// a heading, quote, list item or numbered item.
bool mayOpenWithMarker(QStringView line) {
    for (QChar c : line) {
        if (c.isSpace()) continue;
        return c == u'#' || c == u'>' || c == u'-' || c == u'*' || c == u'+' || c.isDigit();
    }
    return false;
}

bool mayHoldInlineMarker(QStringView line) {
    for (QChar c : line)
        if (c == u'*' || c == u'_' || c == u'`') return true;
    return false;
}

} // namespace

QString notePreview(const QString& body) {
    static const QRegularExpression blockMarker(QStringLiteral(R"(^\s*(#{1,6}|>|[-*+]|\d{1,3}[.)])\s+(\[[ xX]\]\s+)?)"), unicode);
    static const QRegularExpression inlineMarker(QStringLiteral(R"((\*\*|__|`|(?<!\w)[*_]|[*_](?!\w)))"), unicode);
    QString text = firstContentLine(body).toString();
    // Most lines hold no marker: they are not matched at all.
    if (mayOpenWithMarker(text)) text.replace(blockMarker, QString());
    if (mayHoldInlineMarker(text)) text.replace(inlineMarker, QString());
    return text.isEmpty() ? QStringLiteral("No additional text") : text;
}

QString notePreview(QUtf8StringView body) {
    // Only the first line with content shows: a prefix that holds that
    // line and the end of it previews as the whole body does.
    for (qsizetype bytes = 512;; bytes *= 4) {
        if (bytes >= body.size()) return notePreview(body.toString());
        qsizetype cut = bytes;
        while (cut > 0 && (static_cast<unsigned char>(body.data()[cut]) & 0xC0) == 0x80) --cut;
        const QString prefix = QString::fromUtf8(body.data(), cut);
        const QStringView line = firstContentLine(prefix);
        if (!line.isEmpty() && line.end() < prefix.constEnd()) return notePreview(prefix);
    }
}

} // namespace vellora
