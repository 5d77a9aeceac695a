// The engine's pure rules: the clock text, the outcomes of a close by the
// service, the qualified call identifier, the timeline order, the readings
// of a change and where a delta starts a new line.
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include "VelloraSupport/Sha256.h"

#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Model = CloudTalkModel;
using State = TalkChange::State;

// Fractions are cut off, not rounded, so 65.9 reads 01:05 and 59.999 stays at 00:59. Minutes never
// roll over into hours: 6001 seconds are 100 whole minutes and 1 second, which widens the minute
// field to three digits.
TEST(CloudTalkRules, ClockWritesWholeMinutesAndSeconds) {
    const std::vector<std::pair<double, QString>> cases{
        {0, u"00:00"_s}, {65.9, u"01:05"_s}, {59.999, u"00:59"_s}, {3600, u"60:00"_s}, {6001, u"100:01"_s}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(Model::clock(seconds), text) << seconds;
}

// Reasons match by exact case, so "Expired" falls through to the same dropped-connection failure
// as an unknown or absent reason. Only "expired" and "close_requested" count as a normal end, the
// latter without any text.
TEST(CloudTalkRules, RemoteCloseReasonsBecomeOutcomes) {
    const QString dropped = u"The connection to the voice service dropped, so the conversation ended. Your notes were kept."_s;
    const std::vector<std::pair<std::optional<QString>, Model::Outcome>> cases{
        {u"expired"_s, Model::Outcome::ended(u"This conversation reached its time limit. Start a new one to continue."_s)},
        {u"close_requested"_s, Model::Outcome::ended()},
        {u"content"_s, Model::Outcome::failed(u"The voice service ended this conversation."_s)},
        {u"remote_hangup"_s, Model::Outcome::failed(u"The voice service ended the conversation."_s)},
        {u"Expired"_s, Model::Outcome::failed(dropped)},
        {std::nullopt, Model::Outcome::failed(dropped)},
        {u"anything"_s, Model::Outcome::failed(dropped)}};
    for (const auto& [reason, outcome] : cases)
        EXPECT_EQ(Model::outcome(reason), outcome) << reason.value_or(u"(none)"_s).toStdString();
}

// The result is the lower-cased session, a hyphen and the SHA-256 of the call's bytes in hex. Here
// "abc-session-" gives 12 characters and the 32-byte digest 64.
TEST(CloudTalkRules, QualifiedCallIdentifierLowersTheSessionAndHashesTheCallAsReceived) {
    const QString id = Model::qualifiedCallID(u"AbC-Session"_s, u"call_1"_s);
    Sha256 digest;
    digest.add(QByteArrayLiteral("call_1"));
    EXPECT_EQ(id, u"abc-session-"_s + digest.peekHex());
    EXPECT_EQ(id.size(), 12 + 64);
    EXPECT_FALSE(id.contains(u"call_1"));
    // Calls that differ only in case stay distinct because the call is hashed unaltered, and the
    // session prefix keeps equal calls of two sessions apart.
    EXPECT_NE(Model::qualifiedCallID(u"s"_s, u"Call"_s), Model::qualifiedCallID(u"s"_s, u"call"_s));
    EXPECT_NE(Model::qualifiedCallID(u"s1"_s, u"c"_s), Model::qualifiedCallID(u"s2"_s, u"c"_s));
}

// Builds a change that differs only in identifier, state and the line it follows; a null line
// means that it follows none.
TalkChange changeAfter(const QString& id, std::optional<int> after, State state = State::running) {
    return TalkChange(id, VoiceCloudTool(VoiceCloudTool::Case::createNote), std::nullopt, state, {}, std::nullopt, {}, after,
                      std::nullopt);
}

TEST(CloudTalkRules, TimelinePlacesEachChangeAfterItsLine) {
    const std::vector<TalkLine> lines{{1, VoiceTranscriptSpeaker::user, u"one"_s},
                                      {3, VoiceTranscriptSpeaker::assistant, u"three"_s},
                                      {4, VoiceTranscriptSpeaker::user, u"four"_s}};
    const std::vector<TalkChange> changes{changeAfter(u"end"_s, std::nullopt), changeAfter(u"a3"_s, 3),
                                          changeAfter(u"first"_s, 0), changeAfter(u"b3"_s, 3)};
    QStringList ids;
    for (const TalkEntry& entry : Model::timeline(lines, changes)) ids << entry.id();
    EXPECT_EQ(ids, (QStringList{u"change-first"_s, u"line-1"_s, u"line-3"_s, u"change-a3"_s, u"change-b3"_s, u"line-4"_s,
                                u"change-end"_s}));
}

TEST(CloudTalkRules, ChangeReadings) {
    const TalkChange::NoteReference note{u"n1"_s, u"Groceries"_s, 2, true};
    TalkChange applied(u"c"_s, VoiceCloudTool(VoiceCloudTool::Case::createNote), std::nullopt, State::applied, {note},
                       std::nullopt, {}, 1, std::nullopt);
    EXPECT_EQ(applied.name, u"create_note"_s);
    EXPECT_TRUE(applied.canUndo());
    EXPECT_EQ(applied.title(), u"Groceries"_s);

    // Each copy alters one field of the undoable change, so a refusal can come only from that
    // field: a reading tool, no notes, or an undo already running.
    TalkChange read = applied;
    read.tool = VoiceCloudTool(VoiceCloudTool::Case::readNote);
    EXPECT_FALSE(read.canUndo());
    EXPECT_TRUE(read.isRead());
    TalkChange untouched = applied;
    untouched.notes.clear();
    EXPECT_FALSE(untouched.canUndo());
    TalkChange undoing = applied;
    undoing.undoing = true;
    EXPECT_FALSE(undoing.canUndo());

    const TalkChange unknown(u"u"_s, std::nullopt, std::nullopt, State::running, {}, std::nullopt, {}, std::nullopt,
                             std::nullopt);
    EXPECT_EQ(unknown.name, u"unknown"_s);
    EXPECT_FALSE(unknown.isRead());

    // A failed change alone names no note to check. Once it is also interrupted, the subject's n9
    // is returned, not n1 from the receipt notes.
    TalkChange cut = applied;
    cut.state = State::failed;
    cut.subject.noteID = u"n9"_s;
    EXPECT_EQ(cut.noteToCheck(), std::nullopt);
    cut.interrupted = true;
    EXPECT_EQ(cut.noteToCheck(), u"n9"_s);
    EXPECT_TRUE(cut.activity().endsWith(u" was interrupted"));
    EXPECT_FALSE(cut.activity().contains(u'\u2026'));
    // Cleared so that the next ending comes from the unanswered flag alone.
    cut.interrupted = false;
    cut.unanswered = true;
    EXPECT_TRUE(cut.activity().endsWith(u" may not have gone through"));
}

TEST(CloudTalkRules, WhereADeltaStartsANewLineBelowActivity) {
    struct Case {
        const char* name;
        QString line;
        QString text;
        State state;
        bool below;
    };
    // After a sentence mark, a capital or a blank starts a new line whatever the change's state,
    // and trailing breaks do not hide the mark. Without one, only a blank does, and only once the
    // change has finished: "so" plus "on" may still be one word.
    const std::vector<Case> cases{
        {"after a full stop, a capital starts afresh even while running", u"Done."_s, u"Next"_s, State::running, true},
        {"after a full stop, a blank starts afresh", u"Done."_s, u" next"_s, State::running, true},
        {"after a full stop, lower case extends", u"Done."_s, u"and"_s, State::running, false},
        {"trailing breaks after the stop still count", u"Done.\n "_s, u"Next"_s, State::applied, true},
        {"no sentence mark, a blank waits for the running change", u"and so"_s, u" on"_s, State::running, false},
        {"no sentence mark, a blank after the change finished", u"and so"_s, u" on"_s, State::applied, true},
        {"no sentence mark, a letter extends", u"and so"_s, u"on"_s, State::applied, false},
        {"an empty delta never does", u"Done."_s, QString(), State::applied, false}};
    for (const Case& c : cases) {
        const TalkLine line(2, VoiceTranscriptSpeaker::assistant, c.line);
        EXPECT_EQ(Model::startsBelowActivity(line, c.text, {changeAfter(u"x"_s, 2, c.state)}), c.below) << c.name;
    }
    const TalkLine line(2, VoiceTranscriptSpeaker::assistant, u"Done."_s);
    EXPECT_FALSE(Model::startsBelowActivity(line, u"Next"_s, {changeAfter(u"x"_s, 1, State::applied)}))
        << "a change below another line does not count";
}

} // namespace
} // namespace vellora::test
