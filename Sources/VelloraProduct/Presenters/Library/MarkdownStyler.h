#pragma once

#include <QColor>
#include <QSyntaxHighlighter>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTimer>
#include <QVarLengthArray>
#include <functional>
#include <memory>

namespace vellora {

// The colours of styled Markdown; they follow the appearance.
struct MarkdownColors {
    QColor text = Qt::black;
    QColor secondary = QColor(0x5F, 0x63, 0x6B);
    QColor marker = QColor(0xA0, 0xA3, 0xA9);
    QColor codeBackground = QColor(0, 0, 0, 0x14);
};

// Styles Markdown source in place: headings, list items, quotes, bold,
// italic and inline code, with the marker characters kept and muted. Every
// pattern stops at a line end, so styling block by block gives the result
// of styling the whole text, and an edit restyles only its blocks. Block
// formats (heading spacing, the list's hanging indent, quote indent, line
// spacing) go through QTextCursor, all blocks of a pass in one edit; keep
// the document's own undo off.
// Above `limit` UTF-16 units nothing is restyled and no styling removed.
class MarkdownStyler : public QSyntaxHighlighter {
    Q_OBJECT
public:
    static constexpr int limit = 400'000;

    explicit MarkdownStyler(QTextDocument* document, double bodySize = 15, MarkdownColors colors = {});
    ~MarkdownStyler() override;

    double bodySize() const noexcept { return m_size; }
    // Each restyles the whole text once when the value changes.
    void setBodySize(double size);
    void setColors(const MarkdownColors& colors);
    // Restyles everything (character and block formats).
    void restyle();

    // The base format of body text at `size`, also the typing format.
    static QTextCharFormat base(double size, const QColor& text);
    static int headingSize(double bodySize, int level);
    static int lineSpacing(double bodySize);

    // Block formats of the blocks touching [from, from + length].
    void formatBlocks(int from, int length);
    // Replaces the whole text; its character and block styles are set in
    // the same edit, so that the document is laid out once, from scratch.
    // `placeCaret` runs inside that edit, once the text is in: the new text
    // leaves a view's caret at its end, and a caret asked where it is before
    // the edit ends makes the view lay out every block up to there.
    // A text longer than `stagedFrom` has only the blocks within `around`
    // of `caret` styled in that edit, the part a view shows there; the rest
    // follows in steps of `stagedStep` characters, one per turn of the
    // event loop, from its start (the text view lays out the whole text
    // with it, and styled runs cost it more than plain ones); an edit
    // holds the steps back for `typingPause` milliseconds.
    static constexpr int stagedFrom = 100'000;
    static constexpr int around = 20'000;
    static constexpr int stagedStep = 10'000;
    static constexpr int typingPause = 500;
    // `total` is the length the text will have once the rest of it is
    // appended (see append), for a text given in pieces.
    void setText(const QString& text, const std::function<void()>& placeCaret = {}, int caret = 0, qsizetype total = -1);
    // The next piece of a text given in pieces, styled as it comes in (or
    // not at all, when the whole text is past the limit), in one edit; the
    // last piece ends the giving.
    void append(QStringView piece, bool last);
    // Whether part of the text still awaits its styling.
    bool staging() const { return m_stagedTo >= 0; }

protected:
    void highlightBlock(const QString& text) override;

private:
    bool overLimit() const;
    void createLayouts(int from, int length);
    void stageStep();
    // What styles a character of a block; a heading's level in the low bits.
    using Styles = quint16;
    enum Style : Styles {
        headingLevel = 0x3,
        headingMarker = 1 << 2,
        secondary = 1 << 3, // a list item's marker and task box, a quote
        ticked = 1 << 4,    // a ticked task's text
        bold = 1 << 5,
        boldMarker = 1 << 6,
        italic = 1 << 7,
        italicMarker = 1 << 8,
        code = 1 << 9,
    };
    static void emphasize(const QString& text, const class QRegularExpression& expression, int delimiter, Styles trait,
                          Styles markerTrait, QVarLengthArray<Styles, 256>& styles);
    const QTextCharFormat& styleFormat(Styles styles);
    QTextBlockFormat blockFormat(const QString& text) const;
    static bool objectsSeparated(const class QTextBlock& block, const QString& blockText);
    static void separateObjects(class QTextCursor& cursor, const class QTextBlock& block);
    struct BlockFormats {
        double size = 0;
        std::unique_ptr<QFontMetricsF> metrics;
        QTextBlockFormat body, heading, quote;
        QHash<QString, QTextBlockFormat> items; // by the item's marker
    };
    BlockFormats& blockFormats() const;

    double m_size;
    MarkdownColors m_colors;
    mutable std::unique_ptr<BlockFormats> m_blockFormats;
    QHash<Styles, QTextCharFormat> m_styleFormats; // for the body size and colours
    bool m_formattingBlocks = false;
    bool m_settingText = false;
    int m_dirtyFrom = -1; // edited blocks awaiting their block formats
    int m_dirtyTo = 0;
    int m_stagedTo = -1;    // styled up to here while staging, else -1
    qsizetype m_total = -1; // the whole length of a text given in pieces
    struct Window {
        int from = -1;
        int to = -1;
    } m_window; // the part of a staged text styled as it is given
    QTimer* m_stageTimer = nullptr;
    struct Edit {
        int position = -1;
        int removed = 0;
        int added = 0;
    } m_lastEdit;
};

} // namespace vellora
