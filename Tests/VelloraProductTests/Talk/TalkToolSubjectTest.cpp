/*
 * Runs tables of cases through TalkToolSubject::clip, which shortens a text, and
 * TalkToolSubject::read, which picks the fields of a tool call out of its JSON arguments. The read
 * cases share one fixed lookup that knows a single note, so the title "Plans" in an expected value
 * can only have come from that lookup. Whole subjects are compared, so a field filled by mistake
 * fails a case just as a missing one does. Two plain tests cover the id handed to the lookup and
 * the equality the tables rely on.
 */
#include "VelloraProduct/Models/Talk/TalkToolSubject.h"

#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using enum VoiceCloudTool::Case;

// The JSON literals below spell this id out again, so a change here has to be repeated in them.
const QString knownID = QStringLiteral("0b7f4c1e-note");

std::optional<QString> lookup(const QString& id) {
    if (id == knownID) return QStringLiteral("Plans");
    return std::nullopt;
}

// Binds the fixed lookup, so that a case needs only a tool and a text; the text is taken as raw
// bytes, which lets cases pass input that is not JSON.
TalkToolSubject read(std::optional<VoiceCloudTool> tool, const char* arguments) {
    return TalkToolSubject::read(tool, QByteArray(arguments), lookup);
}

struct ClipCase : test::NamedCase {
    QString input;
    // No value means that nothing was left to show, which differs from an empty string.
    std::optional<QString> expected;
};

class ClipTest : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipTest, keepsTheFirstLineAtMostSixtyCharacters) {
    EXPECT_EQ(TalkToolSubject::clip(GetParam().input), GetParam().expected);
}

// The longest text that is kept whole. One more character gives 59 of them and the ellipsis, which
// is sixty again.
const QString sixty = QString(60, u'x');
const QString ellipsis = QStringLiteral("\u2026");
// 100 characters whose 59th is a space.
const QString spaceAt59 = QString(58, u'a') + u' ' + QString(41, u'b');
// 61 clusters of a letter and a combining accent: 122 UTF-16 units.
QString accented(qsizetype count) {
    QString text;
    // Each pass adds two UTF-16 units that form one character, so accented(60) has 120 units and
    // still comes back uncut.
    for (qsizetype i = 0; i < count; ++i) text += QStringLiteral("e\u0301");
    return text;
}

// The text is normalised before its first line is taken: "  Hello\n\nWorld " loses its leading
// spaces and yields "Hello". A space left at the cut goes before the ellipsis is added, so
// spaceAt59 gives 58 letters and the ellipsis, 59 characters in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipTest,
    testing::Values(ClipCase{{"firstLineOfNormalisedText"}, QStringLiteral("  Hello\n\nWorld "), QStringLiteral("Hello")},
                    ClipCase{{"breaksOnly"}, QStringLiteral("\n\n"), std::nullopt}, ClipCase{{"empty"}, QString(), std::nullopt},
                    ClipCase{{"sixtyCharactersWhole"}, sixty, sixty},
                    ClipCase{{"sixtyOneCut"}, sixty + u'y', QString(59, u'x') + ellipsis},
                    ClipCase{{"cutEndingInSpaceTrimmed"}, spaceAt59, QString(58, u'a') + ellipsis},
                    ClipCase{{"countsClustersNotUnits"}, accented(60), accented(60)},
                    ClipCase{{"cutAtClusters"}, accented(61), accented(59) + ellipsis},
                    ClipCase{{"lineSeparatorEndsLine"}, QStringLiteral("One\u2028Two"), QStringLiteral("One")}),
    test::caseName);

struct ReadCase : test::NamedCase {
    std::optional<VoiceCloudTool> tool;
    const char* arguments;
    TalkToolSubject expected;
};

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, readsTheFieldsOfItsTool) { EXPECT_EQ(read(GetParam().tool, GetParam().arguments), GetParam().expected); }

TalkToolSubject titled(const char* title, const char* id = nullptr) {
    TalkToolSubject subject;
    subject.noteTitle = QString::fromUtf8(title);
    if (id) subject.noteID = QString::fromUtf8(id);
    return subject;
}

// Takes a pointer to member, so one helper serves fields of different types. The value's type is
// deduced on its own, which is why callers wrap it in std::optional or std::vector themselves.
TalkToolSubject with(auto field, auto value) {
    TalkToolSubject subject;
    subject.*field = value;
    return subject;
}

// Braced subjects are filled by position: note title, new title, labels, old label name, new label
// name, and the note id in eighth place. Reordering the fields of TalkToolSubject would change
// what these rows mean. A key that is present can end the search even when it yields nothing: an
// empty "labels" array hides "label". An empty id string, however, is passed over for the next
// key. Values of the wrong JSON type are ignored, not converted, as with the id 7 or the pinned
// value 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTest,
    testing::Values(
        ReadCase{{"createKeepsStringLabels"},
                 createNote,
                 R"({"title":"Groceries","labels":["Home",3,"","Errands"],"id":"0b7f4c1e-note"})",
                 {QStringLiteral("Groceries"), {}, {QStringLiteral("Home"), QStringLiteral("Errands")}, {}, {}, {}, {}, {}}},
        ReadCase{{"emptyLabelArrayEndsSearch"}, addLabels, R"({"labels":[],"label":"Work"})", {}},
        ReadCase{{"labelStringIsOneLabel"},
                 removeLabels,
                 R"({"labels":"Work"})",
                 with(&TalkToolSubject::labels, std::vector{QStringLiteral("Work")})},
        ReadCase{{"knownNoteGivesTitleAndID"},
                 readNote,
                 R"({"id":"0b7f4c1e-note","title":"Ignored"})",
                 titled("Plans", "0b7f4c1e-note")},
        ReadCase{{"unknownNoteGivesNeither"}, readNote, R"({"id":"other"})", {}},
        ReadCase{{"numericIDIgnored"}, trashNote, R"({"id":7})", {}},
        ReadCase{{"emptyIDPassedOver"},
                 editNote,
                 R"({"id":"","noteId":"","note_id":"0b7f4c1e-note"})",
                 titled("Plans", "0b7f4c1e-note")},
        ReadCase{{"arrayArguments"}, readNote, R"([{"id":"0b7f4c1e-note"}])", {}},
        ReadCase{{"notJson"}, searchNotes, "query: plans", {}},
        ReadCase{{"trailingGarbage"}, searchNotes, R"({"query":"plans"} x)", {}},
        ReadCase{{"noTool"}, std::nullopt, R"({"query":"plans"})", {}},
        ReadCase{{"search"},
                 searchNotes,
                 R"({"query":" plans \n for May"})",
                 with(&TalkToolSubject::query, std::optional(QStringLiteral("plans")))},
        ReadCase{{"renameNote"},
                 renameNote,
                 R"({"note_id":"0b7f4c1e-note","new_title":"Goals"})",
                 {QStringLiteral("Plans"), QStringLiteral("Goals"), {}, {}, {}, {}, {}, QStringLiteral("0b7f4c1e-note")}},
        ReadCase{{"pinnedStringIgnored"}, pinNote, R"({"pinned":"true"})", {}},
        ReadCase{{"pinnedNumberIgnored"}, pinNote, R"({"pinned":1})", {}},
        ReadCase{{"pinnedFalse"}, pinNote, R"({"pinned":false})", with(&TalkToolSubject::pinned, std::optional(false))},
        ReadCase{{"renameLabelFromFirst"},
                 renameLabel,
                 R"({"old":"Old","from":"From","new":"New"})",
                 {{}, {}, {}, QStringLiteral("From"), QStringLiteral("New"), {}, {}, {}}},
        ReadCase{{"deleteLabelKeepsNoID"},
                 deleteLabel,
                 R"({"name":"Work","id":"0b7f4c1e-note"})",
                 with(&TalkToolSubject::label, std::optional(QStringLiteral("Work")))},
        ReadCase{{"navigateToDestination"},
                 navigateApp,
                 R"({"destination":"notes"})",
                 with(&TalkToolSubject::query, std::optional(QStringLiteral("notes")))},
        ReadCase{{"keysAreCaseSensitive"}, searchNotes, R"({"Query":"plans"})", {}},
        ReadCase{{"listingReadsNothing"}, listNotes, R"({"query":"plans","id":"0b7f4c1e-note"})", {}}),
    test::caseName);

TEST(TalkToolSubjectTest, longIdentifierIsClippedBeforeTheLookup) {
    const QString longID = QString(61, u'n');
    std::vector<QString> asked;
    const auto subject = TalkToolSubject::read(readNote, QByteArray(R"({"id":")") + longID.toUtf8() + QByteArray(R"("})"),
                                               [&asked](const QString& id) -> std::optional<QString> {
                                                   asked.push_back(id);
                                                   return std::nullopt;
                                               });
    // Exactly one question is expected, and front() below needs a vector that is not empty.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front(), QString(59, u'n') + ellipsis);
    // An id the lookup does not know leaves no trace, not even in its clipped form.
    EXPECT_EQ(subject, TalkToolSubject{});
}

TEST(TalkToolSubjectTest, equalityIsCanonicalAndFieldByField) {
    TalkToolSubject composed;
    composed.noteTitle = QStringLiteral("Caf\u00E9");
    TalkToolSubject decomposed;
    // A plain QString comparison would tell these two apart, since one uses a single code point
    // for the accented letter and the other a letter with a combining accent.
    decomposed.noteTitle = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(composed, decomposed);
    TalkToolSubject other = composed;
    other.pinned = true;
    EXPECT_NE(composed, other);
    // Starts again from the equal value, so that the labels are the only difference and the pinned
    // flag set above cannot decide the result.
    other = composed;
    other.labels = {QStringLiteral("Work")};
    EXPECT_NE(composed, other);
    EXPECT_NE(composed, TalkToolSubject{});
}

} // namespace
} // namespace vellora
