/*
 * Fixes what TalkTranscriptText counts as a space, a line break and a visible character, with
 * tables for normalized, hasText and startsAfresh and a direct test of isBreak. Rows hold
 * null-terminated UTF-16 literals that are turned into QStrings, so separators and combining marks
 * can be written by code point. The tables have to agree with each other: a zero width space is
 * kept by normalized and counts as text for hasText.
 */
#include "VelloraProduct/Models/Talk/TalkTranscriptText.h"

#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

struct NormalizedCase : test::NamedCase {
    const char16_t* input;
    const char16_t* expected;
};

class NormalizedTest : public testing::TestWithParam<NormalizedCase> {};

TEST_P(NormalizedTest, bringsSpacesAndBreaksToOneForm) {
    EXPECT_EQ(TalkTranscriptText::normalized(QString::fromUtf16(GetParam().input)), QString::fromUtf16(GetParam().expected));
}

// A run of spaces becomes one plain space, even if a no-break space is in it, while a no-break
// space standing alone is kept. Around a break the two sides differ: spaces before it go and the
// indent after it stays, so "a \n  b" becomes "a\n  b". Three or more breaks shrink to two, which
// leaves one blank line.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizedTest,
    testing::Values(
        NormalizedCase{{"spacesAroundAndBetweenWords"}, u"  Hello   world  ", u"Hello world"},
        NormalizedCase{{"onlySpacesAndBreaks"}, u" \n\t \r\n \u2028 ", u""}, NormalizedCase{{"tabBecomesSpace"}, u"a\tb", u"a b"},
        NormalizedCase{{"singleNoBreakSpaceStays"}, u"a\u00A0b", u"a\u00A0b"},
        NormalizedCase{{"spaceThenNoBreakSpaceIsPlain"}, u"a \u00A0b", u"a b"},
        NormalizedCase{{"crlfIsOneBreak"}, u"a\r\nb", u"a\nb"},
        NormalizedCase{{"threeBreaksAreBlankLine"}, u"a\n\n\nb", u"a\n\nb"},
        NormalizedCase{{"indentAfterBreakStays"}, u"a \n  b", u"a\n  b"},
        NormalizedCase{{"tabIndentStays"}, u"a\n\tb", u"a\n\tb"},
        NormalizedCase{{"spacesBetweenBreaksGo"}, u"a\n \nb", u"a\n\nb"}, NormalizedCase{{"leadingBreaksGo"}, u"\nword", u"word"},
        NormalizedCase{{"lineSeparatorIsBreak"}, u"a\u2028b", u"a\nb"}, NormalizedCase{{"nextLineIsBreak"}, u"a\u0085b", u"a\nb"},
        NormalizedCase{{"zeroWidthSpaceIsVisible"}, u"\u200B", u"\u200B"},
        NormalizedCase{{"combiningMarkStaysWithItsLetter"}, u"e\u0301  x", u"e\u0301 x"},
        NormalizedCase{{"emojiClusterKept"}, u" \U0001F469\u200D\U0001F4BB ", u"\U0001F469\u200D\U0001F4BB"}),
    test::caseName);

// Shared by the hasText and startsAfresh suites, which both map one text to a yes or no.
struct PredicateCase : test::NamedCase {
    const char16_t* input;
    bool expected;
};

class HasTextTest : public testing::TestWithParam<PredicateCase> {};

TEST_P(HasTextTest, findsAVisibleCharacter) {
    EXPECT_EQ(TalkTranscriptText::hasText(QString::fromUtf16(GetParam().input)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HasTextTest,
                         testing::Values(PredicateCase{{"empty"}, u"", false},
                                         PredicateCase{{"spacesAndTabs"}, u" \t\u3000\u00A0", false},
                                         PredicateCase{{"breaksOnly"}, u"\n\r\n\u2029", false},
                                         PredicateCase{{"spaceThenLetter"}, u" a", true},
                                         PredicateCase{{"zeroWidthSpace"}, u"\u200B", true}),
                         test::caseName);

class StartsAfreshTest : public testing::TestWithParam<PredicateCase> {};

TEST_P(StartsAfreshTest, decidesByTheFirstCharacter) {
    EXPECT_EQ(TalkTranscriptText::startsAfresh(QString::fromUtf16(GetParam().input)), GetParam().expected);
}

// A leading space, break, capital or Chinese character counts as a fresh start; a digit, opening
// punctuation or a lower-case letter does not. The decomposed row has a plain E followed by its
// accent and must be judged as a capital.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartsAfreshTest,
    testing::Values(PredicateCase{{"empty"}, u"", false}, PredicateCase{{"lowerCaseWord"}, u"hello", false},
                    PredicateCase{{"capitalInitial"}, u"Hello", true}, PredicateCase{{"spaceThenLowerCase"}, u" hello", true},
                    PredicateCase{{"lineFeedThenLowerCase"}, u"\nhello", true}, PredicateCase{{"digit"}, u"3 apples", false},
                    PredicateCase{{"invertedQuestionMark"}, u"\u00BFQu\u00E9?", false},
                    PredicateCase{{"chineseCharacter"}, u"\u4F60\u597D", true},
                    PredicateCase{{"lowerCaseEAcute"}, u"\u00E9t\u00E9", false},
                    PredicateCase{{"decomposedCapitalEAcute"}, u"E\u0301te", true}, PredicateCase{{"sharpS"}, u"\u00DF", false}),
    test::caseName);

TEST(TalkTranscriptTextTest, breakNeedsEveryScalarInTheBreakSet) {
    EXPECT_TRUE(TalkTranscriptText::isBreak(u"\r\n"));
    EXPECT_TRUE(TalkTranscriptText::isBreak(u"\u2029"));
    EXPECT_FALSE(TalkTranscriptText::isBreak(u" "));
    // A bare check that all scalars are breaks would be true for an empty text, so this case needs
    // its own answer.
    EXPECT_FALSE(TalkTranscriptText::isBreak(u""));
}

} // namespace
} // namespace vellora
