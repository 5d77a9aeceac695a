/*
 * Checks what the account row and its menu show for a given user. A table of cases feeds
 * `AccountPresentation::current` a library kind, name, e-mail, plan and credit count, then
 * compares the state and menu entries it returns. A second table drives `move`, the step from one
 * menu entry to another, over the free menu. The remaining tests cover the raw values, titles and
 * symbols of the entries and the wording for assistive technology.
 */
#include "TestCases.h"

#include "VelloraProduct/Models/Notes/AccountPresentation.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;
using Item = AccountPresentation::Item;

namespace {

// The fields from `isLocal` to `credits` are the arguments of `current`, in its order; those from
// `signedIn` on are the expected result. Rows are filled by position, so a new field needs a value
// at the same place in the rows.
struct PresentationCase : NamedCase {
    bool isLocal;
    std::optional<QString> givenName;
    std::optional<QString> email;
    std::optional<QString> plan;
    std::optional<qint64> credits;
    bool signedIn;
    QString shownName;
    bool isPro;
    QString usage;
    std::vector<Item> items;
};

// Order counts, because the vectors are compared element by element. The two menus differ in their
// third entry alone.
const std::vector<Item> freeItems{Item::usage, Item::settings, Item::upgrade, Item::signOut};
const std::vector<Item> proItems{Item::usage, Item::settings, Item::managePlan, Item::signOut};

class Presentation : public ::testing::TestWithParam<PresentationCase> {};

TEST_P(Presentation, FollowsLibraryUserPlanAndCredits) {
    const auto& c = GetParam();
    const auto p = AccountPresentation::current(c.isLocal, c.givenName, c.email, c.plan, c.credits);
    EXPECT_EQ(p.signedIn, c.signedIn);
    EXPECT_EQ(p.name, c.shownName);
    // The expected e-mail follows from `signedIn`: the local library case passes Ada's address and
    // still expects none back.
    EXPECT_EQ(p.email, c.signedIn ? c.email : std::nullopt);
    EXPECT_EQ(p.isPro, c.isPro);
    EXPECT_EQ(p.usage, c.usage);
    EXPECT_EQ(p.items(), c.items);
}

const QString ada = u"ada@example.com"_s;

// A local library outranks a full Pro session, and without an e-mail a name is not enough to be
// signed in. A plan other than exactly "free" counts as Pro, so "team" and "Free" both do. Credits
// appear in the usage text for Pro accounts: 3 credits on "free" still read "On this computer",
// while -5 on "pro" reads "0 available".
INSTANTIATE_TEST_SUITE_P(
    Accounts, Presentation,
    ::testing::Values(
        PresentationCase{{"localLibraryWithSession"}, true, u"Ada"_s, ada, u"pro"_s, 10, false, u"Sign In"_s, false, {}, {}},
        PresentationCase{
            {"noEmail"}, false, u"Ada"_s, std::nullopt, std::nullopt, std::nullopt, false, u"Sign In"_s, false, {}, {}},
        PresentationCase{{"nameTrimmed"},
                         false,
                         u"  Ada Lovelace\n"_s,
                         ada,
                         u"free"_s,
                         std::nullopt,
                         true,
                         u"Ada Lovelace"_s,
                         false,
                         u"On this computer"_s,
                         freeItems},
        PresentationCase{{"noNameShowsEmail"},
                         false,
                         std::nullopt,
                         ada,
                         std::nullopt,
                         std::nullopt,
                         true,
                         ada,
                         false,
                         u"On this computer"_s,
                         freeItems},
        PresentationCase{
            {"blankNameShowsEmail"}, false, u" \t "_s, ada, u"free"_s, 3, true, ada, false, u"On this computer"_s, freeItems},
        PresentationCase{
            {"proWithoutCredits"}, false, u"Ada"_s, ada, u"pro"_s, std::nullopt, true, u"Ada"_s, true, u"Pro"_s, proItems},
        PresentationCase{{"proGroupedCredits"},
                         false,
                         u"Ada"_s,
                         ada,
                         u"team"_s,
                         1234567,
                         true,
                         u"Ada"_s,
                         true,
                         u"1,234,567 available"_s,
                         proItems},
        PresentationCase{
            {"negativeCreditsShowZero"}, false, u"Ada"_s, ada, u"pro"_s, -5, true, u"Ada"_s, true, u"0 available"_s, proItems},
        PresentationCase{
            {"planCaseCounts"}, false, u"Ada"_s, ada, u"Free"_s, 1200, true, u"Ada"_s, true, u"1,200 available"_s, proItems}),
    caseName);

// An empty `from` means that no entry is current yet.
struct MoveCase : NamedCase {
    std::optional<Item> from;
    int offset;
    std::optional<Item> to;
};

class MenuMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MenuMove, WrapsAtBothEnds) {
    EXPECT_EQ(AccountPresentation::move(freeItems, GetParam().from, GetParam().offset), GetParam().to);
}

// In the four-entry free menu, one step down from the last entry lands on the first. `managePlan`
// is not in that menu and is treated like no entry, so a step down gives `usage`. An offset of 0
// from nothing also picks the first entry.
INSTANTIATE_TEST_SUITE_P(Keys, MenuMove,
                         ::testing::Values(MoveCase{{"downFromNone"}, std::nullopt, 1, Item::usage},
                                           MoveCase{{"upFromNone"}, std::nullopt, -1, Item::signOut},
                                           MoveCase{{"downWrapsToFirst"}, Item::signOut, 1, Item::usage},
                                           MoveCase{{"upWrapsToLast"}, Item::usage, -1, Item::signOut},
                                           MoveCase{{"downInside"}, Item::settings, 1, Item::upgrade},
                                           MoveCase{{"entryNotInMenu"}, Item::managePlan, 1, Item::usage},
                                           MoveCase{{"zeroFromNone"}, std::nullopt, 0, Item::usage}),
                         caseName);

// With no entries there is nothing to wrap around, so the result is empty, not a first entry.
TEST(AccountMenuMove, NothingWithoutEntries) { EXPECT_EQ(AccountPresentation::move({}, std::nullopt, 1), std::nullopt); }

TEST(AccountItems, RawValuesTitlesAndSymbolsRoundTrip) {
    for (Item item : AccountPresentation::allItems()) {
        EXPECT_EQ(AccountPresentation::item(AccountPresentation::rawValue(item)), item);
        EXPECT_FALSE(AccountPresentation::title(item).isEmpty());
        EXPECT_FALSE(AccountPresentation::symbol(item).isEmpty());
    }
    // The lookup takes exact raw values: "Usage" with a capital finds no entry.
    EXPECT_EQ(AccountPresentation::item(u"Usage"_s), std::nullopt);
    EXPECT_EQ(AccountPresentation::title(Item::upgrade), u"Upgrade to Pro"_s);
}

// The usage entry's label carries the current figure after its title, whereas Sign Out is read by
// its title alone.
TEST(AccountAccessibility, RowAndUsageEntrySayWhatTheyDo) {
    const auto out = AccountPresentation::current(false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(out.rowAccessibilityLabel(), u"Sign In"_s);
    EXPECT_EQ(out.rowAccessibilityHint(), u"Opens the sign-in sheet"_s);
    EXPECT_EQ(out.rowHelp(), u"Sign in to Vellora"_s);
    const auto in = AccountPresentation::current(false, u"Ada"_s, ada, u"pro"_s, 20);
    EXPECT_EQ(in.rowAccessibilityLabel(), u"Account, Ada"_s);
    EXPECT_EQ(in.rowAccessibilityHint(), u"Opens the account menu"_s);
    EXPECT_EQ(in.rowHelp(), u"Account"_s);
    EXPECT_EQ(in.accessibilityLabel(Item::usage), u"Usage, 20 available"_s);
    EXPECT_EQ(in.accessibilityLabel(Item::signOut), u"Sign Out"_s);
}

} // namespace
