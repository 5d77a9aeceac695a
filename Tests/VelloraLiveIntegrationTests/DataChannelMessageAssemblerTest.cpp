/*
 * Feeds the pieces of one channel, in order, to a fresh assembler with a maximum of 32 bytes, and
 * compares the messages it gives back and the number it dropped with the case.
 */
#include "VelloraLiveIntegration/DataChannelMessageAssembler.h"

#include "TestCases.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellora::test {
namespace {

struct AssemblyCase : NamedCase {
    std::vector<QByteArray> pieces;
    std::vector<QByteArray> messages; // in order
    int dropped = 0;
};

class DataChannelAssembly : public ::testing::TestWithParam<AssemblyCase> {};

// The pieces of one channel, one after the other, give back its messages.
TEST_P(DataChannelAssembly, GivesBackEachMessageWhole) {
    DataChannelMessageAssembler assembler(32);
    std::vector<QByteArray> messages;
    int dropped = 0;
    for (const QByteArray& piece : GetParam().pieces) {
        const auto outcome = assembler.take(piece);
        if (outcome.message) messages.push_back(*outcome.message);
        // Added up over all pieces, so the case states the total and not the piece at which the
        // drop is reported.
        dropped += outcome.dropped;
    }
    EXPECT_EQ(messages, GetParam().messages);
    EXPECT_EQ(dropped, GetParam().dropped);
}

// In the two cases at the maximum, the opening piece has 6 bytes and the closing one 2. With 24
// bytes between them the message has 32 and is kept; with 25 it has 33 and is dropped, and the
// message after it still comes through.
INSTANTIATE_TEST_SUITE_P(
    Pieces, DataChannelAssembly,
    ::testing::Values(
        AssemblyCase{{"whole"}, {R"({"a":1})", R"([1,2])"}, {R"({"a":1})", R"([1,2])"}},
        AssemblyCase{{"inPieces"}, {R"({"a":)", R"({"b":[)", R"(1]}})", R"({})"}, {R"({"a":{"b":[1]}})", R"({})"}},
        AssemblyCase{{"bracketsAndEscapesInStrings"}, {R"({"a":"}]\")", R"(\\"})"}, {R"({"a":"}]\"\\"})"}},
        AssemblyCase{{"cutAfterABackslash"}, {R"({"a":"\)", R"("}"})"}, {R"({"a":"\"}"})"}},
        AssemblyCase{{"notAnObjectIsItsOwnMessage"}, {R"("text")", "7", "", "  "}, {R"("text")", "7", "", "  "}},
        AssemblyCase{{"leadingSpace"}, {"\n {", "}"}, {"\n {}"}},
        AssemblyCase{
            {"atTheMaximum"}, {R"({"a":")", QByteArray(24, 'x'), R"("})"}, {R"({"a":")" + QByteArray(24, 'x') + R"("})"}},
        AssemblyCase{
            {"overTheMaximumIsDroppedWhole"}, {R"({"a":")", QByteArray(25, 'x'), R"("})", R"({"b":2})"}, {R"({"b":2})"}, 1}),
    caseName);

} // namespace
} // namespace vellora::test
