/*
 * Feeds JSON text and plain values to the records behind a cloud talk and checks what they accept,
 * drop or refuse: sessions, tool receipts, availability, talk policy, navigation and paged
 * history. Small helpers turn text into records so that a test states just the part that varies.
 * Refusals arrive as DecodingError or as VoiceCloudFailure, and the tests pin which one, because
 * callers catch them separately. Other bad input gives an empty result or a false isValid()
 * instead of an exception.
 */
#include "VelloraRealtimeVoiceIntegration/VoiceCloudAvailability.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudNavigation.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTalkHistory.h"
#include "VelloraRealtimeVoiceIntegration/TranscriptionServerEvent.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"
#include "VelloraSupport/RecordJson.h"

#include "FakeRealtimeRoutes.h"

#include <QJsonDocument>
#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using K = VoiceCloudFailure::Kind;

// Takes a std::string so that tests can join raw literals before parsing.
QJsonValue json(const std::string& text) { return record::parse(QByteArray::fromStdString(text)); }

// The extra text is spliced into the session's JSON object, so it has to begin with a comma, as in
// ,"settlement":"pending".
VoiceCloudSession session(const std::string& state, const std::string& extra = {}) {
    return VoiceCloudSession::fromJson(
        json(FakeRealtimeRoutes::sessionJson(FakeRealtimeRoutes::sessionID, "live", state, extra)));
}

TEST(SessionRecords, StatesSettlementAndDates) {
    // A closed session counts as settled only once its settlement says so; pending or no
    // settlement at all leaves it unsettled. The unknown extraKey two lines below is ignored.
    EXPECT_FALSE(session("closed", R"(,"settlement":"pending")").isSettled());
    EXPECT_FALSE(session("closed").isSettled());
    EXPECT_TRUE(session("closed", R"(,"settlement":"settled","extraKey":1)").isSettled());
    // States match by exact case, so Closed is not closed.
    EXPECT_FALSE(session("Closed", R"(,"settlement":"settled")").isClosed());
    // A closing session is neither open nor closed. Code that treats not open as closed would act
    // too early.
    EXPECT_FALSE(session("closing").isOpen());
    EXPECT_FALSE(session("closing").isClosed());
    VoiceCloudSession s = session("open");
    // A readable date here has the T separator and a zone; fractions of a second and an offset
    // such as +02:00 are fine. The third text has neither T nor zone, and the fourth has no time.
    for (const auto& [text, reads] : std::vector<std::pair<QString, bool>>{{u"2025-03-01T10:15:30Z"_s, true},
                                                                           {u"2025-03-01T10:15:30.250+02:00"_s, true},
                                                                           {u"2025-03-01 10:15:30"_s, false},
                                                                           {u"2025-03-01"_s, false}}) {
        // The record keeps the expiry as text and expiry() reads it on demand, so a bad date shows
        // up as an empty value here and not as an exception.
        s.expiresAt = text;
        EXPECT_EQ(s.expiry().has_value(), reads) << text.toStdString();
    }
}

TEST(SessionRecords, HoldChecksDateAndCountsAndReceiptsDropABadHold) {
    // Zero is a legal count for both credits; the refusals below start at -1.
    EXPECT_NO_THROW(VoiceCloudSessionHold::fromJson(
        json(R"({"endsAt":"2026-01-01T10:00:00Z","holdCredits":0,"billedCreditsIfClosedNow":0})")));
    for (const char* bad : {R"({"endsAt":"2026-01-01T10:00:00Z","holdCredits":-1,"billedCreditsIfClosedNow":0})",
                            R"({"endsAt":"soon","holdCredits":0,"billedCreditsIfClosedNow":0})"}) {
        try {
            VoiceCloudSessionHold::fromJson(json(bad));
            // Reached only when the bad text was accepted, since a refusal jumps to the handler.
            // The text is printed to show which one it was.
            ADD_FAILURE() << bad;
        } catch (const DecodingError& e) {
            // A negative count and an unreadable date give the same sentence, so it does not tell
            // which member was wrong.
            EXPECT_EQ(e.description(), u"The session's live hold is not a date and two counts."_s);
        }
    }
    // The hold that would be refused by itself is dropped when it sits inside a receipt. The
    // tool's result is still delivered, just without the hold.
    const auto receipt = VoiceCloudToolReceipt::fromJson(json(
        R"({"callId":"c","name":"n","state":"applied","output":"{}","replayed":false,"session":{"endsAt":"x","holdCredits":0,"billedCreditsIfClosedNow":0}})"));
    EXPECT_FALSE(receipt.session);
    // Leaving out the replayed flag refuses the receipt; it is not assumed to be false.
    EXPECT_THROW(VoiceCloudToolReceipt::fromJson(json(R"({"callId":"c","name":"n","state":"applied","output":"{}"})")),
                 DecodingError);
}

TEST(SessionRecords, TranscriptionConnectionAndBrokering) {
    auto connection = [](const std::string& text) { return VoiceCloudTranscriptionConnection::fromJson(json(text)); };
    // A missing or empty clientEvents falls back to the full allowed set. Once it has entries,
    // their values, not their keys, become the set: commit maps to input_audio_buffer.commit, and
    // that is the one type allowed.
    EXPECT_EQ(connection(R"({"transport":"webrtc"})").allowedClientEventTypes(), TranscriptionClientEvent::allowed());
    EXPECT_EQ(connection(R"({"transport":"webrtc","clientEvents":{}})").allowedClientEventTypes(),
              TranscriptionClientEvent::allowed());
    EXPECT_EQ(
        connection(R"({"transport":"webrtc","clientEvents":{"commit":"input_audio_buffer.commit"}})").allowedClientEventTypes(),
        QSet<QString>{u"input_audio_buffer.commit"_s});
    VoiceCloudTranscriptionOpening opening{session("open"), std::nullopt, std::nullopt, std::nullopt, false};
    // Clears whatever transport the fake session came with, so that the opening has neither a
    // transport nor a connection when it is asked whether it is brokered.
    opening.session.transport.reset();
    EXPECT_TRUE(opening.isBrokered());
    opening.session.transport = u"webrtc"_s;
    // With webrtc on the session and client_secret on the connection, the opening no longer counts
    // as brokered.
    opening.connection = connection(R"({"transport":"client_secret"})");
    EXPECT_FALSE(opening.isBrokered());
    // The closing brace is left off so that the same text can end with or without a tools list.
    const std::string live = R"({"session":)" + FakeRealtimeRoutes::sessionJson("s", "live", "open") + R"(,"replayed":false)";
    // The tools list must be present even when it is empty, so a missing list is told apart from
    // no tools.
    EXPECT_THROW(VoiceCloudLiveOpening::fromJson(json(live + "}")), DecodingError);
    EXPECT_TRUE(VoiceCloudLiveOpening::fromJson(json(live + R"(,"tools":[]})")).tools.isEmpty());
}

// An empty expected value means that the kind may open.
struct RefusalCase {
    const char* name;
    const char* json;
    VoiceCloudAvailability::Kind kind;
    std::optional<VoiceCloudFailure> expected;
};

// The sentence for a kind that may not open and gives no reason the app knows.
const QString cannotOpen = u"Cloud voice cannot open for your account right now. Try again in a moment."_s;

class AvailabilityRefusals : public ::testing::TestWithParam<RefusalCase> {};

// The whole failure is compared, so the status, code and sentence count as well as the kind.
TEST_P(AvailabilityRefusals, SayWhyAKindMayNotOpen) {
    const auto availability = VoiceCloudAvailability::fromJson(json(GetParam().json));
    EXPECT_EQ(availability.refusal(GetParam().kind), GetParam().expected);
}

using AK = VoiceCloudAvailability::Kind;
// A reason is read only when the asked kind is off: transcription that is on opens despite
// insufficient_credits. Reasons belong to one kind, so one given for transcription says nothing
// about live. Known reasons get the status that the HTTP route would use, 402, 409 or 429. Missing
// credits carry the balance and the price of the asked kind, here 3 and 10 for live, or the
// balance alone when no price is sent. An unknown reason, including one in capitals, becomes
// unavailable with status 200 and keeps its code.
INSTANTIATE_TEST_SUITE_P(
    Reasons, AvailabilityRefusals,
    ::testing::Values(
        RefusalCase{"openDespiteReason",
                    R"({"transcription":true,"live":true,"reasons":{"transcription":"insufficient_credits"}})", AK::transcription,
                    std::nullopt},
        RefusalCase{"noReason", R"({"transcription":true,"live":false})", AK::live,
                    VoiceCloudFailure(K::unavailable(), 200, std::nullopt, cannotOpen)},
        RefusalCase{"otherKindsReasonOnly", R"({"transcription":false,"live":false,"reasons":{"transcription":"x"}})", AK::live,
                    VoiceCloudFailure(K::unavailable(), 200, std::nullopt, cannotOpen)},
        RefusalCase{
            "credits",
            R"({"transcription":false,"live":false,"balance":3,"creditsPerMinute":{"live":10,"transcription":2},"reasons":{"live":"insufficient_credits"}})",
            AK::live, VoiceCloudFailure(K::insufficientCredits(3, 10), 402, u"insufficient_credits"_s)},
        RefusalCase{"creditsWithoutPrice",
                    R"({"transcription":false,"live":false,"balance":3,"reasons":{"live":"insufficient_credits"}})", AK::live,
                    VoiceCloudFailure(K::insufficientCredits(3), 402, u"insufficient_credits"_s)},
        RefusalCase{"dailyLimit", R"({"transcription":true,"live":false,"reasons":{"live":"voice_cloud_daily_limit"}})", AK::live,
                    VoiceCloudFailure(K::dailyLimit(), 429, u"voice_cloud_daily_limit"_s)},
        RefusalCase{"limit", R"({"transcription":false,"live":true,"reasons":{"transcription":"voice_cloud_limit"},"limits":{}})",
                    AK::transcription, VoiceCloudFailure(K::of(K::Case::openSessionLimit), 409, u"voice_cloud_limit"_s)},
        RefusalCase{"capitals", R"({"transcription":true,"live":false,"reasons":{"live":"VOICE_CLOUD_LIMIT"}})", AK::live,
                    VoiceCloudFailure(K::unavailable(), 200, u"VOICE_CLOUD_LIMIT"_s, cannotOpen)}),
    caseName);

TEST(TalkPolicy, ValidityAndCapability) {
    // Left open at the end so that each check can add its own members before valid() closes the
    // object.
    const std::string base =
        R"({"version":1,"logicalOperationId":"11111111-2222-4333-8444-555555555555","startedAt":"2025-03-01T10:00:00Z","transportSafetySeconds":1,"renewalWindowSeconds":3600)";
    auto valid = [&](const std::string& more) { return VoiceCloudTalkPolicy::fromJson(json(base + more + "}")).isValid(); };
    // The stop time and the auto-stop length go together: 0 must come without stopsAt, and 3600
    // must come with one.
    EXPECT_FALSE(valid(R"(,"autoStopSeconds":0,"stopsAt":"2025-03-01T10:00:00Z")"));
    EXPECT_FALSE(valid(R"(,"autoStopSeconds":3600)"));
    // The stop time here lies an hour before startedAt and the policy is still valid, so isValid()
    // says nothing about the order of the two.
    EXPECT_TRUE(valid(R"(,"autoStopSeconds":3600,"stopsAt":"2025-03-01T09:00:00Z")"));
    EXPECT_FALSE(valid(R"(,"autoStopSeconds":3600,"stopsAt":"2025-03-01 10:00:00")"));
    // An empty continuationOf is refused, while null counts as absent.
    EXPECT_FALSE(valid(R"(,"autoStopSeconds":0,"continuationOf":"")"));
    EXPECT_TRUE(valid(R"(,"autoStopSeconds":0,"continuationOf":null)"));
    // The stop time is one accepted above, so 900 itself is what fails. The policy constructor
    // below refuses the same length by throwing.
    EXPECT_FALSE(valid(R"(,"autoStopSeconds":900,"stopsAt":"2025-03-01T09:00:00Z")"));
    EXPECT_THROW(VoiceCloudSessionPolicy(900), VoiceCloudFailure);
    const std::string capability =
        R"({"version":1,"enabled":true,"defaultAutoStopSeconds":1800,"renewalWindowSeconds":300,"transportSafetySeconds":1700,"dailyLimitApplies":false,"autoStopChoices":)";
    // The choices may come in any order and with repeats, as 1800 does here. The second list is
    // refused for lacking 0.
    EXPECT_TRUE(VoiceCloudTalkCapability::fromJson(json(capability + "[0,7200,3600,1800,1800]}")).isSupported());
    EXPECT_FALSE(VoiceCloudTalkCapability::fromJson(json(capability + "[1800,3600,7200]}")).isSupported());
}

// Every identifier these records check follows the one UUID-text rule: the
// standard form in either case, the nil UUID included.
struct IdentifierCase : NamedCase {
    QString text;
    // One expectation for the three users of the rule, so none of them can drift from the others
    // unnoticed.
    bool uuid;
};

class RealtimeIdentifiers : public ::testing::TestWithParam<IdentifierCase> {};

// Two of the checks throw and one returns a flag. Turning the exceptions into flags lets all three
// run for each text, and the message after each comparison names the one that disagreed.
TEST_P(RealtimeIdentifiers, FollowTheOneUuidRule) {
    const IdentifierCase& c = GetParam();
    bool navigable = true;
    try {
        // The object is discarded; building it is what checks the identifier.
        VoiceCloudNavigation(VoiceCloudNavigation::Destination::note, c.text);
    } catch (const VoiceCloudFailure&) {
        navigable = false;
    }
    EXPECT_EQ(navigable, c.uuid) << "navigation to a note";
    // The rest of the policy is valid, with an auto-stop of 0 and no stop time, so the identifier
    // alone decides the result.
    const std::string policy =
        R"({"version":1,"logicalOperationId":")" + c.text.toStdString()
        + R"(","startedAt":"2025-03-01T10:00:00Z","transportSafetySeconds":1,"renewalWindowSeconds":3600,"autoStopSeconds":0})";
    EXPECT_EQ(VoiceCloudTalkPolicy::fromJson(json(policy)).isValid(), c.uuid) << "talk policy";
    bool paged = true;
    try {
        // No turns are needed: with a good identifier an empty history still gives a page.
        VoiceCloudTalkHistory::page(uR"({"startTurn":1,"startOffset":0})"_s, c.text, {});
    } catch (const VoiceCloudFailure&) {
        paged = false;
    }
    EXPECT_EQ(paged, c.uuid) << "history page";
}

// Upper and lower case and the nil UUID pass. Braces and missing hyphens are refused, although
// many UUID readers take them.
INSTANTIATE_TEST_SUITE_P(Texts, RealtimeIdentifiers,
                         ::testing::Values(IdentifierCase{{"lowerCase"}, u"6f9619ff-8b86-d011-b42d-00c04fc964ff"_s, true},
                                           IdentifierCase{{"upperCase"}, u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s, true},
                                           IdentifierCase{{"nil"}, u"00000000-0000-0000-0000-000000000000"_s, true},
                                           IdentifierCase{{"braces"}, u"{6f9619ff-8b86-d011-b42d-00c04fc964ff}"_s, false},
                                           IdentifierCase{{"noHyphens"}, u"6f9619ff8b86d011b42d00c04fc964ff"_s, false}),
                         caseName);

// Fills the receipt by position, with a fixed call id, not replayed and without a hold, so tests
// vary just the name, state and output.
VoiceCloudToolReceipt receipt(const QString& name, const QString& state, const QString& output) {
    return VoiceCloudToolReceipt{u"c"_s, name, state, output, false, std::nullopt};
}

TEST(ToolReceipts, ReadersPickFactsFromTheOutput) {
    const QString uuid = u"0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b"_s;
    // The same note appears as created and as trashed, the second time with its id in upper case.
    const auto notes =
        receipt(u"create_note"_s, u"applied"_s,
                uR"({"created":{"id":")"_s + uuid + uR"(","title":"  word\n"},"trashed":{"id":")"_s + uuid.toUpper() + u"\"}}"_s)
            .notes();
    // The two mentions merge into one entry because ids match regardless of case. The entry keeps
    // the lower-case id, and its title has lost the blanks and the line break.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (VoiceCloudToolReceipt::NoteReference{uuid, u"word"_s, std::nullopt, true}));
    // A title of 250 letters is cut to 200.
    const auto longTitle =
        receipt(u"x"_s, u"applied"_s, uR"({"updated":{"id":")"_s + uuid + uR"(","title":")"_s + QString(250, u'a') + u"\"}}"_s);
    EXPECT_EQ(longTitle.notes()[0].title.size(), 200);
    // A title of nothing but blanks is empty after trimming and falls back to Untitled.
    EXPECT_EQ(receipt(u"x"_s, u"applied"_s, uR"({"created":{"id":")"_s + uuid + uR"(","title":"   "}})"_s).notes()[0].title,
              u"Untitled"_s);
    // This output is valid JSON but not an object. The readers answer with nothing instead of
    // throwing, so a caller needs no handler around them.
    const auto broken = receipt(u"x"_s, u"applied"_s, u"[1]"_s);
    EXPECT_TRUE(broken.notes().empty());
    EXPECT_FALSE(broken.reportedError());
    EXPECT_FALSE(broken.unchanged());
    // An interruption takes both the failed state and this error code. The same code on an applied
    // receipt, checked below, does not count.
    const auto interrupted = receipt(u"x"_s, u"failed"_s, uR"({"error":{"code":"tool_call_interrupted"}})"_s);
    EXPECT_TRUE(interrupted.interrupted());
    // An error without a message is still reported, with an empty string in its place.
    EXPECT_EQ(interrupted.reportedError()->second, QString());
    EXPECT_FALSE(receipt(u"x"_s, u"applied"_s, uR"({"error":{"code":"tool_call_interrupted"}})"_s).interrupted());
    // It is the presence of the key that counts, so a null value still means unchanged.
    EXPECT_TRUE(receipt(u"x"_s, u"applied"_s, uR"({"unchanged":null})"_s).unchanged());
    // While the receipt is pending, unchanged() stays false, but the title can already be read,
    // and it is trimmed.
    const auto pending = receipt(u"x"_s, u"pending"_s, uR"({"unchanged":{"title":" t "}})"_s);
    EXPECT_FALSE(pending.unchanged());
    EXPECT_EQ(pending.unchangedTitle(), u"t"_s);
    // A navigation is handed over only while the output's own state is requested. With done there
    // is nothing left to carry out, so the app doesn't navigate twice.
    EXPECT_FALSE(
        receipt(u"navigate_app"_s, u"applied"_s, uR"({"state":"done","navigation":{"destination":"notes"}})"_s).navigation());
    EXPECT_EQ(
        receipt(u"navigate_app"_s, u"applied"_s, uR"({"state":"requested","navigation":{"destination":"notes"}})"_s).navigation(),
        VoiceCloudNavigation(VoiceCloudNavigation::Destination::notes));
    // Permission alone is not enough: the output must also name inspect_talk_history as the
    // client's work, as the check after this one shows.
    EXPECT_TRUE(
        receipt(u"inspect_talk_history"_s, u"applied"_s, uR"({"permitted":true,"clientExecution":"inspect_talk_history"})"_s)
            .permitsNativeHistory());
    EXPECT_FALSE(receipt(u"inspect_talk_history"_s, u"applied"_s, uR"({"permitted":true})"_s).permitsNativeHistory());
}

TEST(Tools, WireNamesAndRelayableNames) {
    // The lookup is exact; a capital letter or a trailing blank finds no tool.
    EXPECT_EQ(VoiceCloudTool::fromRawValue(u"navigate_app"_s), VoiceCloudTool(VoiceCloudTool::Case::navigateApp));
    EXPECT_FALSE(VoiceCloudTool::fromRawValue(u"Navigate_app"_s));
    EXPECT_FALSE(VoiceCloudTool::fromRawValue(u"navigate_app "_s));
    // A new tool case has to raise this count.
    EXPECT_EQ(VoiceCloudTool::allCases().size(), 21u);
    // The longest relayable name has 64 characters, a letter and 63 underscores here; the first
    // name in the list below has 65. A name can't begin with a digit or an underscore and can't
    // hold capitals. The last one ends in a line break, which a pattern closed with a plain $
    // would let through.
    EXPECT_TRUE(VoiceCloudTool::relayable(u"a"_s + QString(63, u'_')));
    for (const QString& name : QStringList{QString(u"a"_s + QString(64, u'_')), u"1abc"_s, u"_abc"_s, u"aBc"_s, u"abc\n"_s})
        EXPECT_FALSE(VoiceCloudTool::relayable(name)) << name.toStdString();
}

TEST(Navigation, ValidityAndOutputs) {
    using D = VoiceCloudNavigation::Destination;
    const QString uuid = u"0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b"_s;
    // Each destination takes its own arguments, and surplus ones are refused instead of ignored.
    // The lists of notes and sessions take neither an id nor a name here, and a single note takes
    // a UUID and no name.
    EXPECT_THROW(VoiceCloudNavigation(D::notes, uuid), VoiceCloudFailure);
    EXPECT_THROW(VoiceCloudNavigation(D::sessions, std::nullopt, u"x"_s), VoiceCloudFailure);
    EXPECT_THROW(VoiceCloudNavigation(D::note, u"nope"_s), VoiceCloudFailure);
    EXPECT_THROW(VoiceCloudNavigation(D::note, uuid, u"x"_s), VoiceCloudFailure);
    // An empty id is not the same as no id, so the label is refused even though its name is good.
    EXPECT_THROW(VoiceCloudNavigation(D::label, u""_s, u"x"_s), VoiceCloudFailure);
    // A label's name must hold something besides blanks and no tab inside, but blanks around a
    // word are accepted.
    EXPECT_THROW(VoiceCloudNavigation(D::label, std::nullopt, u"  "_s), VoiceCloudFailure);
    EXPECT_THROW(VoiceCloudNavigation(D::label, std::nullopt, u"a\tb"_s), VoiceCloudFailure);
    EXPECT_NO_THROW(VoiceCloudNavigation(D::label, std::nullopt, u" work "_s));
    EXPECT_NO_THROW(VoiceCloudNavigation(D::label, std::nullopt, QString(200, u'a')));
    // The emoji takes two units in a QString, so this name measures 201 and is refused, although
    // it is 200 code points long.
    EXPECT_THROW(VoiceCloudNavigation(D::label, std::nullopt, QString(199, u'a') + u"😀"_s), VoiceCloudFailure);
    EXPECT_EQ(VoiceCloudNavigation(D::notes).acknowledgedOutput(), uR"({"navigated":true,"target":{"destination":"notes"}})"_s);
    // The message is escaped as JSON, so quotes in it can't end the string early.
    EXPECT_EQ(VoiceCloudNavigation::failedOutput(u"navigation_failed"_s, u"say \"no\""_s),
              uR"({"error":{"code":"navigation_failed","message":"say \"no\""}})"_s);
}

using VoiceCloudTalkHistory::Role;
using VoiceCloudTalkHistory::Turn;
// A valid UUID, so that page() gets past its identifier check and the tests reach the rule they
// are about.
const QString operation = u"11111111-2222-4333-8444-555555555555"_s;

// Reads the page back as an object. A refusal passes through as the original exception.
QJsonObject pageOf(const QString& arguments, const std::vector<Turn>& turns) {
    return QJsonDocument::fromJson(VoiceCloudTalkHistory::page(arguments, operation, turns).toUtf8()).object();
}

TEST(TalkHistory, PagesSplitTurnsByScalarsWithinTheBudget) {
    // Without maxCharacters the budget is 1000: the first turn uses 600 and leaves 400 of the
    // second turn's 700.
    const std::vector<Turn> turns{{1, Role::user, QString(600, u'a')}, {2, Role::assistant, QString(700, u'b')}};
    const QJsonObject page = pageOf(uR"({"startTurn":1,"startOffset":0})"_s, turns);
    const QJsonArray parts = page[u"turns"_s].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[0][u"complete"_s].toBool());
    EXPECT_EQ(parts[1][u"text"_s].toString().size(), 400);
    // The cursor names the turn and the offset to pass as startTurn and startOffset for the next
    // page.
    EXPECT_EQ(page[u"next"_s].toObject(), (QJsonObject{{u"turn"_s, 2}, {u"offset"_s, 400}}));
    // A two-scalar emoji counts twice and may be split; multi-byte text meets the byte limit first.
    const std::vector<Turn> emoji{{1, Role::user, u"a👍🏽"_s}};
    // The text is three scalars: the letter, the hand and its skin tone. A budget of 2 takes the
    // first two, and the next offset is 2, although they fill three units of the QString.
    const QJsonObject split = pageOf(uR"({"startTurn":1,"startOffset":0,"maxCharacters":2})"_s, emoji);
    EXPECT_EQ(split[u"next"_s].toObject(), (QJsonObject{{u"turn"_s, 1}, {u"offset"_s, 2}}));
    const std::vector<Turn> wide{{1, Role::user, QString(1000, QChar(0x1))}};
    const QByteArray wideText = VoiceCloudTalkHistory::page(uR"({"startTurn":1,"startOffset":0})"_s, operation, wide).toUtf8();
    EXPECT_LE(wideText.size(), VoiceCloudTalkHistory::maximumResultBytes);
    // A cursor that is not null shows that the page was cut short by bytes and that the remainder
    // can still be fetched.
    EXPECT_FALSE(QJsonDocument::fromJson(wideText).object()[u"next"_s].isNull());
}

TEST(TalkHistory, PageRefusals) {
    const std::vector<Turn> turns{{1, Role::user, u"hello"_s}, {2, Role::assistant, u"hi"_s}};
    // In order: a budget above 1000, an unknown member, a turn below 1, a negative offset, an
    // offset into a turn that doesn't exist, an offset past the five letters of hello, and
    // arguments that are not an object.
    for (const QString& args :
         {uR"({"startTurn":1,"startOffset":0,"maxCharacters":1001})"_s, uR"({"startTurn":1,"startOffset":0,"limit":5})"_s,
          uR"({"startTurn":0,"startOffset":0})"_s, uR"({"startTurn":1,"startOffset":-1})"_s,
          uR"({"startTurn":7,"startOffset":3})"_s, uR"({"startTurn":1,"startOffset":6})"_s, u"[1]"_s})
        EXPECT_THROW(VoiceCloudTalkHistory::page(args, operation, turns), VoiceCloudFailure) << args.toStdString();
    // A missing member is a DecodingError, unlike the bad values above.
    EXPECT_THROW(VoiceCloudTalkHistory::page(uR"({"startTurn":1})"_s, operation, turns), DecodingError);
    // Two turns with the same number are refused, since a cursor could not tell them apart.
    EXPECT_THROW(VoiceCloudTalkHistory::page(uR"({"startTurn":1,"startOffset":0})"_s, operation,
                                             {{1, Role::user, u"a"_s}, {1, Role::user, u"b"_s}}),
                 VoiceCloudFailure);
    // Starting past the last turn at offset 0 is an ordinary end of history: no cursor, and the
    // total still reported.
    const QJsonObject beyond = pageOf(uR"({"startTurn":7,"startOffset":0})"_s, turns);
    EXPECT_TRUE(beyond[u"next"_s].isNull());
    EXPECT_EQ(beyond[u"totalTurns"_s].toInteger(), 2);
}

TEST(TalkHistory, ResumeKeepsTheLastTurnsWithTheNotice) {
    std::vector<Turn> many;
    // Each turn's text is its own number, which lets the checks below see which turns were kept.
    for (int i = 1; i <= 200; ++i) many.push_back({i, i % 2 ? Role::user : Role::assistant, QString::number(i)});
    const auto plain = VoiceCloudTalkHistory::resume(many);
    // The 128 entries are one notice and 127 turns, so the first turn kept is 200 - 127 + 1 = 74.
    ASSERT_EQ(plain.size(), 128u);
    EXPECT_TRUE(plain[0].text.contains(u"from 74 are included"_s));
    EXPECT_EQ(plain[1].text, u"74"_s);
    // The change context takes the last of the 128 places. That leaves 126 turns, and the first
    // one kept moves to 75.
    const auto withContext =
        VoiceCloudTalkHistory::resume(many, std::nullopt, VoiceCloudTalkHistory::ChangeContext::unavailable());
    ASSERT_EQ(withContext.size(), 128u);
    EXPECT_TRUE(withContext[0].text.contains(u"from 75 are included"_s));
    EXPECT_TRUE(withContext.back().text.startsWith(VoiceCloudTalkHistory::changeGuidance + u'\n'));
    // The second turn holds just white space, so it is dropped. The two entries that remain are
    // turns, with no notice in front.
    const std::vector<Turn> few{{1, Role::user, u"a"_s}, {2, Role::assistant, u"  \n"_s}, {3, Role::user, u"b"_s}};
    EXPECT_EQ(VoiceCloudTalkHistory::resume(few).size(), 2u);
    // A limit of 0 keeps no turns, so the notice stands alone and names 4, one past the last turn.
    const auto none = VoiceCloudTalkHistory::resume(few, 0);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].text.contains(u"from 4 are included"_s));
}

} // namespace
} // namespace vellora::test
