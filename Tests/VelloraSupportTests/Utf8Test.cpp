/*
 * Measures, cuts, compares and splits QStrings in units other than their UTF-16 code units: UTF-8
 * bytes, Unicode scalars and graphemes, the characters a reader sees. The table checks the three
 * counts on the same text, and the later tests check that prefixes end on whole units, that
 * canonical forms compare equal and that text breaks into lines.
 */
#include "VelloraSupport/Utf8.h"
#include "TestCases.h"

#include <gtest/gtest.h>

namespace utf8 = vellora::utf8;
using namespace Qt::StringLiterals;

namespace {

struct TextCase : vellora::test::NamedCase {
    QString text;
    qsizetype bytes;
    qsizetype scalars;
    qsizetype graphemes;
};

class Utf8Measures : public ::testing::TestWithParam<TextCase> {};

TEST_P(Utf8Measures, CountBytesScalarsAndGraphemes) {
    const TextCase& c = GetParam();
    EXPECT_EQ(utf8::byteLength(c.text), c.bytes);
    // Ties the count to Qt's own encoder, so the table's figure and the real encoded size cannot
    // drift apart.
    EXPECT_EQ(utf8::byteLength(c.text), c.text.toUtf8().size());
    EXPECT_EQ(utf8::scalarCount(c.text), c.scalars);
    EXPECT_EQ(utf8::graphemeCount(c.text), c.graphemes);
}

// The family is three emoji of 4 bytes and two joiners of 3, hence 18 bytes and 5 scalars in 1
// grapheme. The lone surrogate counts as 1 byte, the size of what toUtf8 writes for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Measures,
    ::testing::Values(TextCase{"empty", QString(), 0, 0, 0}, TextCase{"ascii", QStringLiteral("note"), 4, 4, 4},
                      TextCase{"combiningMark", QString::fromUtf8("e\u0301"), 3, 2, 1},
                      TextCase{"emojiWithSkinTone", QString::fromUtf8("\U0001F44D\U0001F3FD"), 8, 2, 1},
                      TextCase{"familyZwjSequence", QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 18, 5, 1},
                      TextCase{"lineSeparator", QString::fromUtf8("a\u2028b"), 5, 3, 3},
                      TextCase{"loneSurrogate", QString(QChar(0xD800)), 1, 1, 1}),
    vellora::test::caseName);

TEST(Utf8Cuts, NeverSplitAScalarOrACluster) {
    const QString thumbs = QString::fromUtf8("a\U0001F44D\U0001F3FDb");
    // Two scalars are the letter and the thumb, so the skin tone is cut off; two graphemes, in the
    // next check, keep it. A limit past the end returns the whole text.
    EXPECT_EQ(utf8::prefixScalars(thumbs, 2), QString::fromUtf8("a\U0001F44D"));
    EXPECT_EQ(utf8::prefixGraphemes(thumbs, 2), QString::fromUtf8("a\U0001F44D\U0001F3FD"));
    EXPECT_EQ(utf8::prefixGraphemes(QString::fromUtf8("e\u0301x"), 1), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(utf8::prefixScalars(thumbs, 99), thumbs);
    EXPECT_EQ(utf8::prefixGraphemes(thumbs, 0), QString());
}

TEST(Utf8Cuts, PrefixFittingBytesStopsBeforeAWideScalar) {
    // The scalars take 1, 1, 2 and 4 bytes, so a cut can fall after 1, 2, 4 or 8. A limit of 3
    // therefore falls back to 2 bytes, and 7 to 4.
    const QString text = QString::fromUtf8("ab\u00e9\U0001F600");
    EXPECT_EQ(utf8::prefixFittingBytes(text, 3), QStringLiteral("ab"));
    EXPECT_EQ(utf8::prefixFittingBytes(text, 4), QString::fromUtf8("ab\u00e9"));
    EXPECT_EQ(utf8::prefixFittingBytes(text, 7), QString::fromUtf8("ab\u00e9"));
    EXPECT_EQ(utf8::prefixFittingBytes(text, 8), text);
}

TEST(Utf8Equivalence, ComposedAndDecomposedFormsAreEqual) {
    EXPECT_TRUE(utf8::canonicallyEqual(QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301")));
    EXPECT_TRUE(utf8::canonicallyEqual(QString::fromUtf8("\u212b"), QString::fromUtf8("\u00c5")));
    EXPECT_FALSE(utf8::canonicallyEqual(QString::fromUtf8("\ufb00"), QStringLiteral("ff"))); // compatibility only
    EXPECT_FALSE(utf8::canonicallyEqual(QStringLiteral("e"), QString::fromUtf8("\u00e9")));
}

// Every break ends a line, CR LF ends one, and a line of spaces is kept;
// a tab and a non-breaking space are no breaks.
TEST(Utf8Lines, EveryLineBreakEndsALineAndEmptyLinesGo) {
    // Eight different breaks separate a to i: CR LF, LF, VT, FF, CR, NEL, and the line and
    // paragraph separators. The two line feeds after i enclose an empty line, which is dropped.
    const QString text = QString::fromUtf8("a\r\nb\nc\vd\fe\rf\u0085g\u2028h\u2029i\n\n \nj\tk\u00a0l");
    const QStringList expected{
        u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s, u" "_s, QString::fromUtf8("j\tk\u00a0l")};
    EXPECT_EQ(utf8::nonEmptyLines(text), expected);
    EXPECT_TRUE(utf8::nonEmptyLines(u"\n\r\n"_s).isEmpty());
    EXPECT_TRUE(utf8::nonEmptyLines(QString()).isEmpty());
    EXPECT_FALSE(utf8::isLineBreak(U'\t'));
    EXPECT_FALSE(utf8::isLineBreak(U' '));
    EXPECT_TRUE(utf8::isLineBreak(U'\u2029'));
}

} // namespace
