#include "TestCases.h"
#include "TestSupport.h"

#include "VelloraProduct/Presenters/Library/MarkdownStyler.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QSignalSpy>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

const MarkdownColors colors{Qt::black, QColor(0x11, 0x22, 0x33), QColor(0x44, 0x55, 0x66), QColor(0, 0, 0, 0x20)};

// A styled document and what a character of it looks like: the text
// view's font and colour (the styler's base), under the styler's format.
struct Styled {
    explicit Styled(const QString& text, double size = 15) : body(MarkdownStyler::base(size, colors.text)) {
        document.setUndoRedoEnabled(false);
        document.setDefaultFont(body.font());
        document.setPlainText(text);
        document.documentLayout(); // edits are announced only to a laid-out document
        styler = std::make_unique<MarkdownStyler>(&document, size, colors);
        // The highlighter follows edits once its first turn of the event loop is done.
        QCoreApplication::processEvents();
    }
    QTextCharFormat at(int position) const {
        const QTextBlock block = document.findBlock(position);
        const int inBlock = position - block.position();
        QTextCharFormat format = body;
        for (const auto& range : block.layout()->formats())
            if (inBlock >= range.start && inBlock < range.start + range.length) format.merge(range.format);
        return format;
    }
    int position(const QString& part) const { return int(document.toPlainText().indexOf(part)); }
    int size(const QString& part) const { return at(position(part)).font().pixelSize(); }
    bool bold(const QString& part) const { return at(position(part)).font().weight() >= QFont::Bold; }
    bool italic(const QString& part) const { return at(position(part)).font().italic(); }
    QColor colour(const QString& part) const { return at(position(part)).foreground().color(); }
    QTextBlockFormat block(const QString& part) const { return document.findBlock(position(part)).blockFormat(); }

    QTextCharFormat body;
    QTextDocument document;
    std::unique_ptr<MarkdownStyler> styler;
};

struct SizeRow : NamedCase {
    double body;
    int level1, level2, level3, spacing, code;
};

class StylerSizesTest : public ::testing::TestWithParam<SizeRow> {};

TEST_P(StylerSizesTest, HeadingsCodeAndLineSpacingFollowTheBodySize) {
    const auto& row = GetParam();
    Styled styled(u"# One\n## Two\n### Three\nplain `code` text"_s, row.body);
    EXPECT_EQ(styled.size(u"One"_s), row.level1);
    EXPECT_EQ(styled.size(u"Two"_s), row.level2);
    EXPECT_EQ(styled.size(u"Three"_s), row.level3);
    EXPECT_EQ(styled.size(u"code"_s), row.code);
    EXPECT_EQ(styled.size(u"plain"_s), int(row.body));
    EXPECT_TRUE(styled.bold(u"One"_s));
    EXPECT_EQ(styled.colour(u"# One"_s), colors.marker);
    EXPECT_EQ(styled.block(u"plain"_s).lineHeight(), row.spacing);
    EXPECT_EQ(styled.block(u"One"_s).topMargin(), 8);
    EXPECT_EQ(styled.block(u"One"_s).lineHeight(), 2);
}

INSTANTIATE_TEST_SUITE_P(Bodies, StylerSizesTest,
                         ::testing::Values(SizeRow{{"b13"}, 13, 19, 16, 14, 4, 12}, SizeRow{{"b14"}, 14, 21, 17, 15, 5, 13},
                                           SizeRow{{"b15"}, 15, 22, 18, 16, 5, 14}, SizeRow{{"b16"}, 16, 23, 19, 17, 5, 15},
                                           SizeRow{{"b17"}, 17, 25, 20, 18, 6, 16}, SizeRow{{"b18"}, 18, 26, 22, 19, 6, 17},
                                           SizeRow{{"b20"}, 20, 29, 24, 21, 7, 19}),
                         caseName);

struct BodyTextCase : NamedCase {
    QString line;
};

class StaysBodyTextTest : public ::testing::TestWithParam<BodyTextCase> {};

TEST_P(StaysBodyTextTest, IsNeitherHeadingNorListNorEmphasis) {
    Styled styled(GetParam().line);
    for (int i = 0; i < int(GetParam().line.size()); ++i) {
        const auto format = styled.at(i);
        EXPECT_EQ(format.font().pixelSize(), 15) << i;
        EXPECT_LT(format.font().weight(), QFont::Bold) << i;
        EXPECT_FALSE(format.font().italic()) << i;
        EXPECT_EQ(format.foreground().color(), colors.text) << i;
    }
    EXPECT_EQ(styled.document.firstBlock().blockFormat().leftMargin(), 0);
    // Drawn in the text view's own font and colour: no range to lay out as
    // a run of its own, nor to move on each keystroke.
    EXPECT_TRUE(styled.document.firstBlock().layout()->formats().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StaysBodyTextTest,
    ::testing::Values(BodyTextCase{{"fourSigns"}, u"#### Four"_s}, BodyTextCase{{"signThenWord"}, u"#word"_s},
                      BodyTextCase{{"signThenBlank"}, u"# "_s}, BodyTextCase{{"fourDigitNumber"}, u"1234. item"_s},
                      BodyTextCase{{"hyphenThenText"}, u"-item"_s}, BodyTextCase{{"blankAfterOpening"}, u"** not bold**"_s},
                      BodyTextCase{{"snakeCase"}, u"snake_case_name"_s}, BodyTextCase{{"digitsWithStars"}, u"2*3*4"_s}),
    caseName);

TEST(MarkdownStyler, ListItemsMarkersTasksAndHangingIndent) {
    Styled styled(u"1) one\n123. three\n- [X] done task\n- [ ] open task\n  * nested"_s);
    EXPECT_EQ(styled.colour(u"1)"_s), colors.secondary);
    EXPECT_EQ(styled.colour(u"123."_s), colors.secondary);
    EXPECT_TRUE(styled.at(styled.position(u"done"_s)).fontStrikeOut());
    EXPECT_EQ(styled.colour(u"[X]"_s), colors.secondary);
    EXPECT_FALSE(styled.at(styled.position(u"open"_s)).fontStrikeOut());
    // Wrapped lines start under the item's text: a hanging indent as wide as the marker.
    const auto item = styled.block(u"done"_s);
    EXPECT_GT(item.leftMargin(), 0);
    EXPECT_EQ(item.textIndent(), -item.leftMargin());
    EXPECT_EQ(item.bottomMargin(), 2);
    EXPECT_GT(styled.block(u"nested"_s).leftMargin(), styled.block(u"one"_s).leftMargin());
}

// The block formats follow a size change of the same styler: none is kept
// from the size the text was first styled at.
TEST(MarkdownStyler, ASizeChangeReformatsEveryKindOfBlock) {
    Styled styled(u"# Title\n- item\n> quote\nplain"_s, 15);
    const double item = styled.block(u"item"_s).leftMargin();
    styled.styler->setBodySize(20);
    EXPECT_EQ(styled.block(u"plain"_s).lineHeight(), MarkdownStyler::lineSpacing(20));
    EXPECT_EQ(styled.block(u"quote"_s).lineHeight(), MarkdownStyler::lineSpacing(20));
    EXPECT_EQ(styled.block(u"quote"_s).leftMargin(), 14);
    EXPECT_EQ(styled.block(u"Title"_s).topMargin(), 8);
    EXPECT_GT(styled.block(u"item"_s).leftMargin(), item) << "the marker measured at the new size";
    EXPECT_EQ(styled.block(u"item"_s).textIndent(), -styled.block(u"item"_s).leftMargin());
}

TEST(MarkdownStyler, EmphasisKeepsItsFontAndCodeWins) {
    Styled styled(u"**bold** __also__ *it* _em_\n# **big** head\n**a `code` b**\n> quoted"_s);
    EXPECT_TRUE(styled.bold(u"bold"_s));
    EXPECT_EQ(styled.colour(u"**bold"_s), colors.marker);
    EXPECT_TRUE(styled.bold(u"also"_s));
    EXPECT_TRUE(styled.italic(u"it"_s));
    EXPECT_TRUE(styled.italic(u"em"_s));
    EXPECT_EQ(styled.size(u"big"_s), 22); // emphasis inside a heading keeps its size
    EXPECT_FALSE(styled.bold(u"code"_s)); // code inside bold is monospaced, not bold
    EXPECT_EQ(styled.at(styled.position(u"code"_s)).font().family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(styled.colour(u"quoted"_s), colors.secondary);
    EXPECT_EQ(styled.block(u"quoted"_s).leftMargin(), 14);
}

TEST(MarkdownStyler, LeavesEmptyAndOversizedTextsUntouched) {
    Styled empty(u""_s);
    EXPECT_TRUE(empty.document.firstBlock().layout()->formats().isEmpty());

    // A styled heading stays styled once the text grows past the limit, and
    // new text there is not styled.
    Styled big(u"# Title\n"_s + QString(MarkdownStyler::limit, u'a'));
    EXPECT_NE(big.size(u"Title"_s), 22); // 400,008 units: never styled
    Styled styled(u"# Title\n"_s);
    EXPECT_EQ(styled.size(u"Title"_s), 22);
    QTextCursor cursor(&styled.document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString(MarkdownStyler::limit, u'b'));
    EXPECT_EQ(styled.size(u"Title"_s), 22);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(u"**x** "_s);
    EXPECT_FALSE(styled.bold(u"x"_s));
    EXPECT_EQ(styled.size(u"Title"_s), 22);

    Styled exact(u"# T"_s + QString(MarkdownStyler::limit - 3, u'c'));
    EXPECT_EQ(exact.size(u"T"_s), 22); // exactly the limit is styled
}

// A long note given to the styled document, as the editor opens it: each
// block is highlighted once, and all block formats arrive in one edit, not
// one edit (and one restyling of the block) per block.
class CountingStyler : public MarkdownStyler {
public:
    using MarkdownStyler::MarkdownStyler;
    int highlighted = 0;

protected:
    void highlightBlock(const QString& text) override {
        ++highlighted;
        MarkdownStyler::highlightBlock(text);
    }
};

TEST(MarkdownStyler, ALongTextIsStyledInOnePassWithOneEditOfItsBlocks) {
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.documentLayout();
    CountingStyler styler(&document, 15, colors);
    QCoreApplication::processEvents();
    const QString paragraph = u"## A heading\n- a list item with **bold** words\n> a quote\nPlain text.\n"_s;
    document.setPlainText(paragraph.repeated(1000));
    const int blocks = document.blockCount();
    ASSERT_GT(blocks, 4000);
    const int highlightedWithTheText = styler.highlighted;
    EXPECT_GE(highlightedWithTheText, blocks);
    QSignalSpy edits(&document, &QTextDocument::contentsChange);
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(edits.count(), 1) << "the block formats, all in one edit";
    EXPECT_EQ(styler.highlighted, highlightedWithTheText) << "block formats restyle no characters";
    EXPECT_EQ(document.findBlock(0).blockFormat().topMargin(), 8) << "the heading's block format arrived";
    const int item = int(document.toPlainText().indexOf(u"- a list"_s));
    EXPECT_GT(document.findBlock(item).blockFormat().leftMargin(), 0);
}

// An edit restyles the blocks it changed, not the text around them: a
// keystroke one block, a pasted run of lines those lines and the block it
// landed in.
struct ChangeCase : NamedCase {
    QString inserted;
    int restyled;
};

class StylerChangedBlocksTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(StylerChangedBlocksTest, RestylesOnlyTheBlocksAnEditChanged) {
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.documentLayout();
    CountingStyler styler(&document, 15, colors);
    document.setPlainText(u"## A heading\n- an item with **bold**\nPlain text.\n"_s.repeated(2000));
    QCoreApplication::processEvents();
    const int before = styler.highlighted;
    QTextCursor cursor(&document);
    cursor.setPosition(document.findBlock(document.characterCount() / 2).position() + 3);
    cursor.insertText(GetParam().inserted);
    QCoreApplication::processEvents(); // the edited blocks' block formats
    EXPECT_EQ(styler.highlighted - before, GetParam().restyled);
}

INSTANTIATE_TEST_SUITE_P(Edits, StylerChangedBlocksTest,
                         ::testing::Values(ChangeCase{{"keystroke"}, u"x"_s, 1}, ChangeCase{{"lineBreak"}, u"\n"_s, 2},
                                           ChangeCase{{"pastedLines"}, u"**one**\n# two\nthree\n"_s, 4}),
                         caseName);

// Counts what the layout is told, and whether the text it first hears of
// has its styles already.
class CountingLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    int textChanges = 0;
    bool styledWhenFirstTold = false;

    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int added) override {
        if (added == 0) return; // the old text removed
        if (textChanges++ == 0) {
            const QTextBlock first = document()->firstBlock();
            styledWhenFirstTold = first.blockFormat().topMargin() == 8 && !first.layout()->formats().isEmpty();
        }
    }
};

TEST(MarkdownStyler, ATextSetThroughItIsStyledBeforeItsOneLayout) {
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    auto* layout = new CountingLayout(&document);
    document.setDocumentLayout(layout);
    // Given in the styler's first turn, as the editor opens a note.
    MarkdownStyler styler(&document, 15, colors);
    layout->textChanges = 0;
    styler.setText(u"# Title\n- item\nbody with **bold**\n"_s.repeated(500));
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(layout->textChanges, 1) << "text, character and block styles in one change";
    EXPECT_TRUE(layout->styledWhenFirstTold);
}

// A long note given through the styler has the part shown at the caret
// styled with it and the rest in later turns; once done, with an edit made
// while it was under way too, each block is styled as the same text styled
// whole.
struct StagedCase : NamedCase {
    int caret;
    int far; // the heading from here is not styled with the text
    bool edited;
};

class StagedTextTest : public ::testing::TestWithParam<StagedCase> {};

TEST_P(StagedTextTest, EndsStyledAsTheWholeText) {
    const QString text =
        u"## A heading\n- a list item with **bold** and *italic* words\n> a quoted line with `code`\nPlain text.\n\n"_s.repeated(
            1500);
    ASSERT_GT(text.size(), MarkdownStyler::stagedFrom);
    ASSERT_LT(text.size(), MarkdownStyler::limit);
    struct Document {
        QTextDocument document;
        std::unique_ptr<MarkdownStyler> styler;
        Document() {
            document.setUndoRedoEnabled(false);
            document.documentLayout();
            styler = std::make_unique<MarkdownStyler>(&document, 15, colors);
        }
        QList<QTextLayout::FormatRange> formats(int position) const { return document.findBlock(position).layout()->formats(); }
        QTextBlockFormat blockFormat(int position) const { return document.findBlock(position).blockFormat(); }
    };
    Document staged;
    Document whole;
    staged.styler->setText(text, {}, GetParam().caret);
    whole.styler->setText(text);
    whole.styler->restyle();
    ASSERT_FALSE(whole.styler->staging());
    // The heading at the caret, at once; the far one not yet.
    const int shown = int(text.lastIndexOf(u"## A heading"_s, GetParam().caret));
    const int far = int(text.indexOf(u"## A heading"_s, GetParam().far));
    EXPECT_EQ(staged.formats(shown), whole.formats(shown));
    EXPECT_EQ(staged.blockFormat(shown), whole.blockFormat(shown));
    EXPECT_TRUE(staged.styler->staging());
    EXPECT_TRUE(staged.formats(far).isEmpty());
    EXPECT_NE(staged.blockFormat(far), whole.blockFormat(far));

    if (GetParam().edited) {
        QCoreApplication::processEvents(); // a first step
        // Typed far below what is styled, and text removed above it.
        for (Document* document : {&staged, &whole}) {
            QTextCursor cursor(&document->document);
            cursor.setPosition(far);
            cursor.insertText(u"# New **heading**\n"_s);
            cursor.setPosition(100);
            cursor.setPosition(6'000, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
    ASSERT_TRUE(waitUntil([&] { return !staged.styler->staging(); }, std::chrono::seconds(20)));
    QCoreApplication::processEvents(); // the edited blocks' block formats
    ASSERT_EQ(staged.document.toPlainText(), whole.document.toPlainText());
    for (QTextBlock block = whole.document.firstBlock(); block.isValid(); block = block.next()) {
        ASSERT_EQ(staged.formats(block.position()), block.layout()->formats()) << "block at " << block.position();
        ASSERT_EQ(staged.blockFormat(block.position()), block.blockFormat()) << "block at " << block.position();
    }
}

INSTANTIATE_TEST_SUITE_P(Carets, StagedTextTest,
                         ::testing::Values(StagedCase{{"atTheTop"}, 0, 140'000, false},
                                           StagedCase{{"inTheMiddle"}, 75'000, 0, false},
                                           StagedCase{{"editedWhileStaged"}, 0, 100'000, true}),
                         caseName);

// A line holding an object replacement character (left by pasted rich text
// for an image) keeps that character, in a run of its own: the text view
// draws a run holding one as an object, and nothing of its text.
TEST(MarkdownStyler, AnImagePlaceholderStaysInARunOfItsOwn) {
    Styled styled(u"before \uFFFC after\nnext"_s);
    const auto runs = [&] {
        QStringList texts;
        for (auto it = styled.document.firstBlock().begin(); !it.atEnd(); ++it) texts << it.fragment().text();
        return texts;
    };
    EXPECT_EQ(runs(), (QStringList{u"before "_s, u"\uFFFC"_s, u" after"_s}));
    EXPECT_EQ(styled.document.toPlainText(), u"before \uFFFC after\nnext"_s);
    // Typed beside it, a character joins the text, not the placeholder's run.
    QTextCursor cursor(&styled.document);
    cursor.setPosition(8);
    cursor.insertText(u"x"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs(), (QStringList{u"before "_s, u"\uFFFC"_s, u"x after"_s}));
}

} // namespace
