/*
 * Checks how a hold reported by the service is taken into the shown state and the session ledger,
 * and how transcript lines become history turns. The fixture opens one ledger entry and connects
 * it to a stub host; adopt() then passes single holds through TalkSessionHold. The tests read the
 * result from host.shown, from the ledger entry and from the number of log lines.
 */
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Models/Talk/TalkSessionHold.h"

#include "RecordingLogSink.h"
#include "TestSupport.h"
#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

const QString sessionID = u"3c9a1f6e-2b4d-4e8a-9c7b-1d2e3f4a5b6c"_s;
// Ends are written as offsets from this fixed time, so an end of base + 900 s is always 900 held
// seconds, whatever the clock says.
const QDateTime base = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);

// The engine's hold fields, with held seconds counted from the mint time to
// the shown end.
class HoldStub final : public TalkHoldHost {
public:
    // Both the session and the run must match; the flag lets a test refuse a hold that matches
    // both.
    bool acceptsHold(const QString& id, const QUuid& r) const override { return accepting && id == sessionID && r == run; }
    TalkShownHold shownHold() const override { return shown; }
    void showHold(const TalkShownHold& hold) override { shown = hold; }
    qint64 sessionReservedCredits() const override { return reservedCredits; }
    // No end, or an end before the base time, counts as zero and not as a negative number of
    // seconds.
    qint64 heldSeconds() const override { return shown.endsAt ? std::max<qint64>(0, base.secsTo(*shown.endsAt)) : 0; }
    qint64 secondsUntilEnd() const override { return 0; }
    bool endMoved() const override { return false; }
    CloudVoiceOpenSessions* ledger() const override { return sessions; }

    QUuid run = QUuid::createUuid();
    bool accepting = true;
    TalkShownHold shown;
    qint64 reservedCredits = 0;
    CloudVoiceOpenSessions* sessions = nullptr;
};

class SessionHold : public ::testing::Test {
protected:
    void SetUp() override {
        CloudVoiceOpenSessions::Entry entry;
        entry.sessionID = sessionID;
        entry.kind = u"live"_s;
        entry.tenantID = u"t1"_s;
        entry.userID = u"u1"_s;
        entry.openedAt = base;
        entry.lastSeenAt = base;
        ledger.opened(entry);
        host.sessions = &ledger;
    }
    // The parameters start with the version, while the hold itself is built as end, credits, bill
    // and version; keep the two orders apart when adding one.
    void adopt(std::optional<qint64> version, qint64 hold = 0, std::optional<QDateTime> end = std::nullopt,
               std::optional<qint64> billedNow = std::nullopt) {
        TalkSessionHold::adopt(host, {end, hold, billedNow, version}, sessionID, host.run);
    }
    // Flushes first, so that a line still on its way to the sink is counted.
    int notices() const {
        DiagnosticFileLog::shared().flush();
        return int(log.sink->texts(DiagnosticCategory::cloudTalk).filter(u"Cloud Talk hold:"_s).size());
    }

    ScopedRecordingSink log;
    TempFolder folder;
    // Declared after the folder it writes to and before the host that points at it, so it is built
    // and destroyed between the two.
    CloudVoiceOpenSessions ledger{folder.file(u"CloudVoice"_s)};
    HoldStub host;
};

TEST_F(SessionHold, AStoredVersionTakesOnlyANewerOne) {
    host.shown.version = 7;
    host.shown.holdCredits = 10;
    // Equal, older and missing versions are all refused once 7 is stored: the 50 credits offered
    // do not replace the 10.
    for (const auto version : {std::optional<qint64>(7), std::optional<qint64>(6), std::optional<qint64>()}) adopt(version, 50);
    EXPECT_EQ(host.shown.holdCredits, 10);
    EXPECT_EQ(notices(), 0);
    adopt(8, 50, base.addSecs(900));
    EXPECT_EQ(host.shown.version, 8);
    EXPECT_EQ(host.shown.holdCredits, 50);
    EXPECT_EQ(ledger.entry(sessionID)->reservedSeconds, 900);
    EXPECT_EQ(ledger.entry(sessionID)->reservedCredits, 50);
    EXPECT_EQ(notices(), 1);
}

TEST_F(SessionHold, UnversionedHoldsOnlyMoveTheEndEarlierAndNeverReachTheLedger) {
    host.shown.endsAt = base.addSecs(1200);
    // Without a version, 1500 s cannot extend the shown 1200 s, but 600 s can shorten it. The
    // ledger's reserved seconds stay at 0 through both.
    adopt(std::nullopt, 0, base.addSecs(1500));
    EXPECT_EQ(host.shown.endsAt, base.addSecs(1200));
    adopt(std::nullopt, 0, base.addSecs(600));
    EXPECT_EQ(host.shown.endsAt, base.addSecs(600));
    EXPECT_FALSE(host.shown.version);
    EXPECT_EQ(ledger.entry(sessionID)->reservedSeconds, 0);
    // A versioned hold moves it later again.
    adopt(1, 0, base.addSecs(1500));
    EXPECT_EQ(host.shown.endsAt, base.addSecs(1500));
}

struct CreditsCase {
    const char* name;
    std::optional<qint64> held;
    qint64 reserved;
    std::optional<qint64> balance;
    qint64 hold;
    std::optional<qint64> heldAfter;
    std::optional<qint64> balanceAfter;
};

class HoldCredits : public SessionHold, public ::testing::WithParamInterface<CreditsCase> {};

// The rise is measured from the reserved credits when these exceed the shown ones. With 20 shown
// and 30 reserved, a hold of 25 changes nothing, while 40 is a rise of 10 and takes the balance
// from 100 to 90.
TEST_P(HoldCredits, OnlyGrowAndLowerTheBalanceByTheIncrease) {
    const CreditsCase& c = GetParam();
    host.shown.holdCredits = c.held;
    host.reservedCredits = c.reserved;
    host.shown.balance = c.balance;
    adopt(std::nullopt, c.hold);
    EXPECT_EQ(host.shown.holdCredits, c.heldAfter);
    EXPECT_EQ(host.shown.balance, c.balanceAfter);
    // An accepted hold logs one line even when credits and balance stay as they were.
    EXPECT_EQ(notices(), 1);
}

INSTANTIATE_TEST_SUITE_P(Talk, HoldCredits,
                         ::testing::Values(CreditsCase{"belowTheReserved", 20, 30, 100, 25, 20, 100},
                                           CreditsCase{"aboveTheReserved", 20, 30, 100, 40, 40, 90},
                                           CreditsCase{"zeroOnNothing", std::nullopt, 0, 50, 0, std::nullopt, 50},
                                           CreditsCase{"fiveOnNothing", std::nullopt, 0, 50, 5, 5, 45},
                                           CreditsCase{"noBalance", std::nullopt, 0, std::nullopt, 5, 5, std::nullopt}),
                         vellora::test::caseName);

TEST_F(SessionHold, TheBillIfClosedNowIsNeverLowered) {
    // A negative bill is not taken, even when none is shown yet. After that 12 stands against 10
    // and gives way to 15.
    adopt(std::nullopt, 0, std::nullopt, -1);
    EXPECT_FALSE(host.shown.billedCreditsIfClosedNow);
    adopt(std::nullopt, 0, std::nullopt, 12);
    adopt(std::nullopt, 0, std::nullopt, 10);
    EXPECT_EQ(host.shown.billedCreditsIfClosedNow, 12);
    adopt(std::nullopt, 0, std::nullopt, 15);
    EXPECT_EQ(host.shown.billedCreditsIfClosedNow, 15);
}

TEST_F(SessionHold, AVersionedHoldThatReachesThePendingRenewalSettlesIt) {
    host.shown.pendingRenewalTarget = 1200;
    host.shown.renewalProblem = u"Vellora could not extend the conversation."_s;
    // The target is in held seconds: 1100 falls short of 1200 and leaves the renewal pending,
    // while exactly 1200 settles it and clears the problem text too.
    adopt(2, 0, base.addSecs(1100));
    EXPECT_EQ(host.shown.pendingRenewalTarget, 1200);
    adopt(3, 0, base.addSecs(1200));
    EXPECT_FALSE(host.shown.pendingRenewalTarget);
    EXPECT_FALSE(host.shown.renewalProblem);
}

TEST_F(SessionHold, ARefusedHoldChangesNothingAndLogsNothing) {
    host.accepting = false;
    adopt(5, 99, base.addSecs(60), 7);
    // The refused hold carried a version, credits, an end and a bill, so comparing the whole value
    // catches any of them slipping through.
    EXPECT_EQ(host.shown, TalkShownHold{});
    EXPECT_EQ(notices(), 0);
}

struct FrozenCase {
    const char* name;
    int lines;
    int frozenThrough;
    int turns;
};

class FrozenHistory : public ::testing::TestWithParam<FrozenCase> {};

TEST_P(FrozenHistory, LeavesOutOnlyAGrowingLastLine) {
    const FrozenCase& c = GetParam();
    std::vector<TalkLine> lines;
    for (int id = 1; id <= c.lines; ++id)
        lines.emplace_back(id, id % 2 ? VoiceTranscriptSpeaker::user : VoiceTranscriptSpeaker::assistant, u"  raw %1 "_s.arg(id));
    const auto turns = TalkSessionHold::frozenHistory(lines, c.frozenThrough);
    ASSERT_EQ(int(turns.size()), c.turns);
    for (int i = 0; i < c.turns; ++i) {
        EXPECT_EQ(turns[std::size_t(i)].turn, i + 1);
        // The spaces around the text must survive, as the history carries the line untrimmed.
        EXPECT_EQ(turns[std::size_t(i)].text, u"  raw %1 "_s.arg(i + 1));
        // Line ids start at 1 and the index at 0, so the odd ids of the user sit at even indexes.
        EXPECT_EQ(turns[std::size_t(i)].role, i % 2 ? VoiceCloudTalkHistory::Role::assistant : VoiceCloudTalkHistory::Role::user);
    }
}

INSTANTIATE_TEST_SUITE_P(Talk, FrozenHistory,
                         ::testing::Values(FrozenCase{"lastLineStillGrowing", 5, 3, 4}, FrozenCase{"allFrozen", 5, 5, 5},
                                           FrozenCase{"empty", 0, 0, 0}),
                         vellora::test::caseName);

} // namespace
} // namespace vellora::test
