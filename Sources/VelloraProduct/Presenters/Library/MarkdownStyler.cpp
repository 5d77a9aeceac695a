#include "VelloraProduct/Presenters/Library/MarkdownStyler.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Unicode classes for \w, \d, \s; (*ANY) so that `.` and `$` stop at every
// line terminator.
QRegularExpression pattern(const char* source, bool lines) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (lines) options |= QRegularExpression::MultilineOption;
    QRegularExpression expression(QStringLiteral("(*ANY)") + QString::fromUtf8(source), options);
    expression.optimize();
    return expression;
}

const QRegularExpression& headingPattern() {
    static const auto e = pattern(R"(^(#{1,3})[ \t]+\S.*$)", true);
    return e;
}
const QRegularExpression& listPattern() {
    static const auto e = pattern(R"(^([ \t]*)([-*+]|\d{1,3}[.)])[ \t]+(\[[ xX]\][ \t]+)?)", true);
    return e;
}
const QRegularExpression& quotePattern() {
    static const auto e = pattern(R"(^>[ \t]?.*$)", true);
    return e;
}
const QRegularExpression& boldPattern() {
    static const auto e = pattern(R"((\*\*|__)(?=\S)(.+?)(?<=\S)\1)", false);
    return e;
}
const QRegularExpression& italicPattern() {
    static const auto e = pattern(R"((?<![*_\w])([*_])(?=[^\s*_])([^*_\n]+?)(?<=[^\s*_])\1(?![*_\w]))", false);
    return e;
}
const QRegularExpression& codePattern() {
    static const auto e = pattern(R"(`[^`\n]+`)", false);
    return e;
}

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(std::lround(size)));
    font.setWeight(weight);
    return font;
}

QFont monospaceFont(double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(std::lround(size)));
    return font;
}

// Which patterns can match a block at all, from one pass over its text: a
// plain line runs none of the expressions.
struct Signs {
    bool heading = false, list = false, quote = false, emphasis = false, code = false;

    explicit Signs(QStringView text) {
        for (const QChar c : text) {
            switch (c.unicode()) {
            case u'#':
                heading = true;
                break;
            case u'>':
                quote = true;
                break;
            case u'`':
                code = true;
                break;
            case u'*':
                emphasis = list = true;
                break;
            case u'_':
                emphasis = true;
                break;
            case u'-':
            case u'+':
                list = true;
                break;
            default:
                if (c >= u'0' && c <= u'9') list = true;
            }
        }
    }
};

// The list pattern from the block's start: an optional indent, then a
// bullet or a number.
bool mayStartItem(QStringView text) {
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t') continue;
        return c == u'-' || c == u'*' || c == u'+' || (c >= u'0' && c <= u'9');
    }
    return false;
}

int headingFactor(int level) { return level == 1 ? 22 : level == 2 ? 18 : 16; }

} // namespace

MarkdownStyler::MarkdownStyler(QTextDocument* document, double bodySize, MarkdownColors colors)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), m_size(bodySize), m_colors(std::move(colors)) {
    // Connected before the highlighter's own reaction, so that an edit's
    // place is known when its block is highlighted, and its blocks have
    // their layouts before the highlighter's work is interleaved with them.
    connect(document, &QTextDocument::contentsChange, this, [this](int from, int removed, int added) {
        m_lastEdit = {from, removed, added};
        createLayouts(from, added);
        // What is staged moves with the text before it, and waits while
        // the user types: a step costs about as much as a keystroke.
        if (m_stagedTo > from) m_stagedTo = std::max(from, m_stagedTo + added - removed);
        if (m_stagedTo >= 0 && !m_settingText && !m_formattingBlocks) m_stageTimer->start(typingPause);
    });
    m_stageTimer = new QTimer(this);
    m_stageTimer->setSingleShot(true);
    connect(m_stageTimer, &QTimer::timeout, this, &MarkdownStyler::stageStep);
    setDocument(document);
    // Block formats of edited blocks follow once the edit is done: a
    // format set inside the text view's own edit would disturb its cursor.
    connect(document, &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        if (m_formattingBlocks || m_settingText) return;
        const bool scheduled = m_dirtyFrom >= 0;
        const int end = std::max(m_dirtyFrom >= 0 ? m_dirtyTo : 0, from + added);
        m_dirtyFrom = m_dirtyFrom >= 0 ? std::min(m_dirtyFrom, from) : from;
        m_dirtyTo = end;
        if (!scheduled)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const int from = m_dirtyFrom, to = m_dirtyTo;
                    m_dirtyFrom = -1;
                    formatBlocks(from, to - from);
                },
                Qt::QueuedConnection);
    });
    // The highlighter's own first styling waits for the next turn of the
    // event loop and ignores edits until then: run it now, so that a text
    // given in this turn is styled as it arrives, not styled and laid out
    // a second time.
    createLayouts(0, document->characterCount());
    if (!QMetaObject::invokeMethod(this, "_q_delayedRehighlight", Qt::DirectConnection)) rehighlight();
    formatBlocks(0, document->characterCount());
}

MarkdownStyler::~MarkdownStyler() {
    // The highlighter's own teardown edits the document.
    if (document()) disconnect(document(), nullptr, this, nullptr);
}

QTextCharFormat MarkdownStyler::base(double size, const QColor& text) {
    QTextCharFormat format;
    format.setFont(systemFont(size), QTextCharFormat::FontPropertiesAll);
    format.setForeground(text);
    return format;
}

int MarkdownStyler::headingSize(double bodySize, int level) { return int(std::lround(bodySize * headingFactor(level) / 15.0)); }

int MarkdownStyler::lineSpacing(double bodySize) { return int(std::lround(bodySize / 3.0)); }

bool MarkdownStyler::overLimit() const {
    return document() && std::max<qsizetype>(document()->characterCount() - 1, m_total) > limit;
}

void MarkdownStyler::setBodySize(double size) {
    if (size == m_size) return;
    m_size = size;
    m_styleFormats.clear();
    restyle();
}

void MarkdownStyler::setColors(const MarkdownColors& colors) {
    m_colors = colors;
    m_styleFormats.clear();
    restyle();
}

void MarkdownStyler::restyle() {
    m_stagedTo = -1;
    if (!document() || document()->isEmpty() || overLimit()) return;
    // The block formats follow at once here, not at the next turn.
    m_formattingBlocks = true;
    rehighlight();
    m_formattingBlocks = false;
    formatBlocks(0, document()->characterCount());
}

void MarkdownStyler::setText(const QString& text, const std::function<void()>& placeCaret, int caret, qsizetype total) {
    QTextDocument* doc = document();
    if (!doc) return;
    m_stagedTo = -1;
    m_total = total;
    // One edit: its characters are highlighted as the document announces
    // it, before the layout hears of it.
    m_settingText = true;
    // A text past the limit is not styled, and a new text has no styling to
    // keep: the highlighter's pass over its blocks (a format per character
    // of each, compared with none) is left out.
    const bool styled = std::max(text.size(), total) <= limit;
    const bool staged = styled && text.size() > stagedFrom;
    const bool detached =
        !styled && QObject::disconnect(doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    caret = std::clamp(caret, 0, int(text.size()));
    if (staged) m_window = {std::max(0, caret - around), caret + around};
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    if (styled) {
        // Each block the text brings takes the format of the block it is
        // typed into: with the body format there first, only headings, list
        // items and quotes are given another one, not every block.
        doc->setPlainText(QString());
        cursor.setBlockFormat(blockFormats().body);
        cursor.insertText(text);
    } else {
        doc->setPlainText(text);
    }
    if (staged)
        formatBlocks(m_window.from, m_window.to - m_window.from);
    else
        formatBlocks(0, doc->characterCount());
    if (placeCaret) placeCaret();
    cursor.endEditBlock();
    if (detached) QObject::connect(doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    m_window = {};
    m_settingText = false;
    if (staged) {
        m_stagedTo = 0;
        m_stageTimer->start(0);
    }
}

void MarkdownStyler::append(QStringView piece, bool last) {
    QTextDocument* doc = document();
    if (!doc) return;
    const bool styled = !overLimit();
    const int from = doc->characterCount() - 1;
    m_settingText = true;
    const bool detached =
        !styled && QObject::disconnect(doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    // The piece's blocks take their formats in the same edit, so that they
    // are laid out once.
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(piece.toString());
    if (styled) formatBlocks(from, int(piece.size()));
    cursor.endEditBlock();
    if (detached) QObject::connect(doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    m_settingText = false;
    if (last) m_total = -1;
}

void MarkdownStyler::stageStep() {
    QTextDocument* doc = document();
    if (!doc || m_stagedTo < 0) return;
    const int end = doc->characterCount() - 1;
    if (overLimit() || m_stagedTo >= end) {
        m_stagedTo = -1;
        return;
    }
    const QTextBlock last = doc->findBlock(std::min(end, m_stagedTo + stagedStep));
    const int from = m_stagedTo;
    const int to = last.isValid() ? last.position() + last.length() - 1 : end;
    // One change of the step's blocks, announced as one: the highlighter
    // styles them as the document announces it (a merge of no format leaves
    // the characters' own), their layouts follow once, and their block
    // formats are set here, not scheduled once more.
    m_settingText = true;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(QTextCharFormat());
    formatBlocks(from, to - from);
    cursor.endEditBlock();
    m_settingText = false;
    m_stagedTo = to + 1;
    if (m_stagedTo >= end)
        m_stagedTo = -1;
    else
        m_stageTimer->start(0);
}

void MarkdownStyler::createLayouts(int from, int length) {
    // Qt's passes over every block on each keystroke (moving the laid-out
    // blocks below an edit, resetting each layout's font cache per frame)
    // read each block's layout: created one after the other, the layouts
    // lie side by side in memory and those passes stream through them. Left
    // to the highlighter, each would be created amid that block's formats
    // and scattered: the same passes then ran about twice as long.
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= from + length;
         block = block.next())
        block.layout();
}

void MarkdownStyler::highlightBlock(const QString& text) {
    if (text.isEmpty()) return;
    // A staged text: only the part shown at first is styled with it.
    if (m_window.from >= 0
        && (currentBlock().position() > m_window.to || currentBlock().position() + text.size() < m_window.from))
        return;
    if (overLimit()) {
        // Keep what the block was last styled with, moved with its characters.
        const int edit = m_lastEdit.position - currentBlock().position();
        const int delta = m_lastEdit.added - m_lastEdit.removed;
        for (QTextLayout::FormatRange range : currentBlock().layout()->formats()) {
            if (edit >= 0 && edit < text.size() + 1) {
                if (range.start >= edit + m_lastEdit.removed)
                    range.start += delta;
                else if (range.start + range.length > edit)
                    range.length = std::max(0, range.length + delta);
            }
            setFormat(range.start, range.length, range.format);
        }
        m_lastEdit = {};
        return;
    }
    // Body text keeps no format of its own: it is drawn in the text view's
    // font and colour (the same as `base`), so a plain line is laid out and
    // shaped as one run, and its layout holds no format ranges to move and
    // compare on each keystroke. Styles below add only what differs.
    //
    // Each character first collects the styles that cover it; each run of
    // characters with the same styles then takes one format, built once per
    // set of styles and shared by every block that uses it.
    QVarLengthArray<Styles, 256> styles(text.size(), 0);
    const auto mark = [&](qsizetype from, qsizetype to, Styles style) {
        for (qsizetype i = from; i < to; ++i) styles[i] |= style;
    };
    const Signs signs(text);
    if (signs.heading)
        for (auto it = headingPattern().globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            const auto level = Styles(match.capturedLength(1));
            mark(match.capturedStart(), match.capturedEnd(), level);
            mark(match.capturedStart(1), match.capturedEnd(1), headingMarker);
        }
    if (signs.list)
        for (auto it = listPattern().globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            mark(match.capturedStart(2), match.capturedEnd(2), secondary);
            if (match.hasCaptured(3)) {
                mark(match.capturedStart(3), match.capturedEnd(3), secondary);
                if (match.captured(3).toLower().contains(u'x')) {
                    // The ticked task's text, to the end of its line.
                    qsizetype end = match.capturedEnd();
                    while (end < text.size() && text[end] != QChar::LineSeparator) ++end;
                    mark(match.capturedEnd(), end, ticked);
                }
            }
        }
    if (signs.quote)
        for (auto it = quotePattern().globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            mark(match.capturedStart(), match.capturedEnd(), secondary);
        }
    if (signs.emphasis) {
        emphasize(text, boldPattern(), 2, bold, boldMarker, styles);
        emphasize(text, italicPattern(), 1, italic, italicMarker, styles);
    }
    if (signs.code)
        for (auto it = codePattern().globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            mark(match.capturedStart(), match.capturedEnd(), code);
        }
    for (qsizetype i = 0; i < text.size();) {
        const Styles style = styles[i];
        qsizetype end = i + 1;
        while (end < text.size() && styles[end] == style) ++end;
        if (style != 0) setFormat(int(i), int(end - i), styleFormat(style));
        i = end;
    }
}

void MarkdownStyler::emphasize(const QString& text, const QRegularExpression& expression, int delimiter, Styles trait,
                               Styles markerTrait, QVarLengthArray<Styles, 256>& styles) {
    for (auto it = expression.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (match.capturedLength() <= 2 * delimiter) continue;
        const qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        for (qsizetype i = start; i < end; ++i) styles[i] |= i < start + delimiter || i >= end - delimiter ? markerTrait : trait;
    }
}

const QTextCharFormat& MarkdownStyler::styleFormat(Styles styles) {
    if (const auto known = m_styleFormats.constFind(styles); known != m_styleFormats.cend()) return *known;
    // The styles apply in this order, each over what the former left: the
    // font of each character stays its own (a heading's size, the other
    // emphasis) where only a trait is added, and code takes its own font.
    QTextCharFormat f;
    if (const int level = styles & headingLevel) {
        f.setFont(systemFont(headingSize(m_size, level), QFont::Bold), QTextCharFormat::FontPropertiesAll);
        f.setForeground(m_colors.text);
    }
    if (styles & headingMarker) f.setForeground(m_colors.marker);
    if (styles & secondary) f.setForeground(m_colors.secondary);
    if (styles & ticked) {
        f.setForeground(m_colors.secondary);
        f.setFontStrikeOut(true);
    }
    if (styles & (bold | boldMarker)) f.setFontWeight(QFont::Bold);
    if (styles & boldMarker) f.setForeground(m_colors.marker);
    if (styles & (italic | italicMarker)) f.setFontItalic(true);
    if (styles & italicMarker) f.setForeground(m_colors.marker);
    if (styles & code) {
        f.setFont(monospaceFont(m_size - 1), QTextCharFormat::FontPropertiesAll);
        f.setBackground(m_colors.codeBackground);
    }
    return *m_styleFormats.insert(styles, f);
}

void MarkdownStyler::formatBlocks(int from, int length) {
    QTextDocument* doc = document();
    if (!doc || overLimit()) return;
    m_formattingBlocks = true;
    // A block format leaves the characters and their styling as they are:
    // the highlighter is not run again over the blocks it touches. And all
    // of them are one edit, so that the document, its layout and the text
    // view hear of one change, not one per block.
    const bool detached =
        QObject::disconnect(doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    QTextCursor cursor(doc);
    bool editing = false;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= from + length; block = block.next()) {
        const QString text = block.text();
        const bool objects = !objectsSeparated(block, text);
        const QTextBlockFormat format = blockFormat(text);
        const bool reformat = block.blockFormat() != format;
        if (!objects && !reformat) continue;
        if (!editing) cursor.beginEditBlock();
        editing = true;
        if (objects) separateObjects(cursor, block);
        if (!reformat) continue;
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    if (editing) cursor.endEditBlock();
    if (detached) QObject::connect(doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    m_formattingBlocks = false;
}

namespace {
constexpr int objectMark = QTextFormat::UserProperty + 1;

bool isObject(QChar c) { return c == QChar::ObjectReplacementCharacter; }
} // namespace

// The text view takes a run of one character format that holds an object
// replacement character (pasted rich text leaves one for an image) for one
// inline object and draws none of the run: each such character gets a
// format of its own, the text beside it the plain one. The characters stay.
bool MarkdownStyler::objectsSeparated(const QTextBlock& block, const QString& blockText) {
    // Without an object character in the block, only a marked fragment
    // needs its text read.
    const bool anyObject = std::any_of(blockText.cbegin(), blockText.cend(), isObject);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const bool marked = fragment.charFormat().hasProperty(objectMark);
        if (!anyObject && !marked) continue;
        const QString text = fragment.text();
        if (marked ? !std::all_of(text.cbegin(), text.cend(), isObject) : std::any_of(text.cbegin(), text.cend(), isObject))
            return false;
    }
    return true;
}

void MarkdownStyler::separateObjects(QTextCursor& cursor, const QTextBlock& block) {
    cursor.setPosition(block.position());
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(QTextCharFormat());
    QTextCharFormat mark;
    mark.setProperty(objectMark, true);
    const QString text = block.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isObject(text[i])) continue;
        cursor.setPosition(block.position() + int(i));
        cursor.setPosition(block.position() + int(i) + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(mark);
    }
}

MarkdownStyler::BlockFormats& MarkdownStyler::blockFormats() const {
    // Built once per body size and shared by the blocks that take them: a
    // long note's pass would otherwise build a format (and measure a list
    // marker) for each of its blocks.
    if (!m_blockFormats || m_blockFormats->size != m_size) {
        m_blockFormats = std::make_unique<BlockFormats>();
        BlockFormats& formats = *m_blockFormats;
        formats.size = m_size;
        formats.metrics = std::make_unique<QFontMetricsF>(systemFont(m_size));
        formats.body.setLineHeight(lineSpacing(m_size), QTextBlockFormat::LineDistanceHeight);
        formats.body.setBottomMargin(4);
        formats.heading = formats.body;
        formats.heading.setLineHeight(2, QTextBlockFormat::LineDistanceHeight);
        formats.heading.setTopMargin(8);
        formats.quote = formats.body;
        formats.quote.setLeftMargin(14);
        formats.quote.setTextIndent(-14);
    }
    return *m_blockFormats;
}

QTextBlockFormat MarkdownStyler::blockFormat(const QString& text) const {
    BlockFormats& formats = blockFormats();
    if (const auto heading = text.startsWith(u'#') ? headingPattern().match(text) : QRegularExpressionMatch();
        heading.hasMatch() && heading.capturedStart() == 0)
        return formats.heading;
    if (const auto item = mayStartItem(text) ? listPattern().match(text) : QRegularExpressionMatch();
        item.hasMatch() && item.capturedStart() == 0) {
        const QString marker = item.captured();
        if (const auto known = formats.items.constFind(marker); known != formats.items.cend()) return *known;
        // Wrapped lines start under the item's text, not under its bullet.
        const double width = std::ceil(formats.metrics->horizontalAdvance(marker));
        QTextBlockFormat format = formats.body;
        format.setBottomMargin(2);
        format.setLeftMargin(width);
        format.setTextIndent(-width);
        // Markers differ by indent, number and task box: a few in a note.
        if (formats.items.size() < 256) formats.items.insert(marker, format);
        return format;
    }
    if (text.startsWith(u'>')) return formats.quote;
    return formats.body;
}

} // namespace vellora
