/*
 * Feeds deltas and completions straight into CloudTranscriptTurns and checks the two limits that
 * bound it: the length of one turn and the number of turns. At either limit, a completion for a
 * turn that is already held still goes through.
 */
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptTurns.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

TEST(TranscriptTurns, DeltasStopGrowingAtTheCharacterMarkAndTheCompletionReplacesThem) {
    CloudTranscriptTurns turns;
    // "e" + combining acute: one character of two code units.
    const QString accented = u"e\u0301"_s;
    turns.delta(u"a"_s, accented.repeated(19'999));
    // The turn now holds 19,999 characters in 39,998 code units, so this delta is taken whole and
    // brings it to 20,001; the next one is dropped.
    turns.delta(u"a"_s, u"xy"_s);
    turns.delta(u"a"_s, u"z"_s);
    ASSERT_EQ(turns.turns().size(), 1u);
    EXPECT_EQ(turns.turns()[0].text, accented.repeated(19'999) + u"xy"_s) << "the delta that crosses the mark is kept";
    turns.complete(u"a"_s, u"Final."_s, 1.5);
    EXPECT_EQ(turns.turns()[0], (CloudTranscriptTurns::Turn{u"a"_s, u"Final."_s, true, 1.5}));
    turns.delta(u"a"_s, u" late"_s);
    EXPECT_EQ(turns.turns()[0].text, u"Final."_s) << "a completed turn does not grow";
    EXPECT_TRUE(turns.allCompleted());
}

TEST(TranscriptTurns, TheTurnAfterTheTenThousandthIsDroppedAsDeltaOrCompletion) {
    CloudTranscriptTurns turns;
    for (int i = 0; i < 10'000; ++i) turns.complete(QString::number(i), u"t"_s, std::nullopt);
    turns.delta(u"new"_s, u"x"_s);
    turns.complete(u"other"_s, u"y"_s, std::nullopt);
    EXPECT_EQ(turns.turns().size(), 10'000u);
    turns.complete(u"0"_s, u"replaced"_s, 2.0);
    EXPECT_EQ(turns.turns()[0].text, u"replaced"_s) << "existing items still complete";
}

} // namespace
} // namespace vellora::test
