// The usage list in the settings page against the fake service's usage pages.
#include "TalkViewTestSupport.h"

#include "VelloraProduct/Presenters/TalkViews/CloudUsageListModel.h"

#include <deque>
#include <mutex>

namespace vellora::test {
namespace {

// Cases fill this by position, so {"b", "record", "pending"} sets id, kind and status and keeps
// the 12 credits.
struct UsageItem {
    std::string id;
    std::string kind = "talk";
    std::string status = "settled";
    long long credits = 12;
};

// The strings go in without escaping, so ids, kinds and statuses must not contain quotes or
// backslashes.
std::string itemJson(const UsageItem& item) {
    return R"({"id":")" + item.id + R"(","kind":")" + item.kind
           + R"(","startedAt":"2026-12-20T09:30:00Z","durationSeconds":65,"credits":)" + std::to_string(item.credits)
           + R"(,"status":")" + item.status + R"("})";
}

// Without a next cursor the key is left out altogether, which marks the last page. The month's
// totals are fixed and not summed from the items, so an expected "400 credits" comes from here
// whatever the page lists.
std::string pageJson(const std::vector<UsageItem>& items, std::optional<std::string> next,
                     const std::string& periodStart = "2026-12-01T00:00:00Z", long long available = 480) {
    std::string list;
    // The list is still empty at the first item only, so commas end up between items and never at
    // the start.
    for (const UsageItem& item : items) list += (list.empty() ? "" : ",") + itemJson(item);
    return R"({"asOf":"2026-12-27T00:00:00Z","period":{"start":")" + periodStart
           + R"(","end":"2027-01-01T00:00:00Z","timeZone":"UTC","basis":"settled_at"},)"
             R"("credits":{"available":)"
           + std::to_string(available)
           + R"(,"reserved":20,"monthlyGrant":1000},)"
             R"("month":{"spentCredits":520,"talkCredits":400,"recordCredits":120,"otherCredits":0,"settledEntries":9},)"
             R"("pendingEntries":0,"recent":{"items":[)"
           + list + "]" + (next ? R"(,"nextCursor":")" + *next + "\"" : "") + "}}";
}

// "billing/usage" answering by cursor ("" for the first page), each answer
// used once and in order; records the cursors asked for.
class FakeUsagePages {
public:
    explicit FakeUsagePages(FakeService& service) : m_state(std::make_shared<State>()) {
        // The handler captures a copy of the pointer and not this object, so the state lives as
        // long as the service keeps the handler.
        auto state = m_state;
        service.on("GET", "/api/v1/billing/usage", [state](const FakeService::Request& request) {
            std::lock_guard lock(state->mutex);
            const auto found = request.params.find("cursor");
            const std::string cursor = found == request.params.end() ? "" : found->second;
            // Noted before the answer is chosen, so a request counts as asked while its delayed
            // answer is still on the way.
            state->asked.push_back(cursor);
            auto& queue = state->pages[cursor];
            // A cursor that no test has prepared gets an error, not an empty page that could pass
            // for a real one.
            if (queue.empty()) return FakeService::Response::json(500, R"({"error":{"code":"none","message":"none"}})");
            FakeService::Response response = queue.front();
            // The last answer for a cursor stays in the queue and is given again to later
            // requests; the repeatedCursor case depends on this.
            if (queue.size() > 1) queue.pop_front();
            return response;
        });
    }
    void page(const std::string& cursor, std::string body, std::chrono::milliseconds delay = {}) {
        FakeService::Response response = FakeService::Response::json(200, std::move(body));
        response.delay = delay;
        answer(cursor, response);
    }
    void answer(const std::string& cursor, FakeService::Response response) {
        std::lock_guard lock(m_state->mutex);
        m_state->pages[cursor].push_back(std::move(response));
    }
    std::vector<std::string> asked() const {
        // The copy is made under the lock, so a caller can keep and compare it while further
        // requests are being recorded.
        std::lock_guard lock(m_state->mutex);
        return m_state->asked;
    }

private:
    struct State {
        std::mutex mutex;
        std::map<std::string, std::deque<FakeService::Response>> pages;
        std::vector<std::string> asked;
    };
    std::shared_ptr<State> m_state;
};

class CloudUsageList : public TalkWindowFixture {
protected:
    // The settings page's usage pane of the confirmed account.
    CloudUsageListModel* openPane(NotesModel& notes) {
        // The pane is chosen before the section, so the settings page opens with usage already
        // selected.
        notes.navigation().setSettingsPane(SettingsPane::usage);
        notes.navigation().setSection(QStringLiteral("settings"));
        if (!window && !load(notes)) return nullptr;
        settleLayout(window);
        // The result is not checked here: if the pane never shows up, the lookup below finds
        // nothing and the caller gets null, which the tests assert on.
        waitUntil([&] { return findByName(window, QStringLiteral("cloudUsageList")) != nullptr; });
        QObject* pane = findByName(window, QStringLiteral("cloudUsageList"));
        return pane ? pane->property("listing").value<CloudUsageListModel*>() : nullptr;
    }

    static QStringList ids(const CloudUsageListModel& listing) {
        QStringList list;
        for (const BillingUsage::Item& item : listing.items()) list << item.id;
        return list;
    }

    // Registers the route while the fixture is being built, before a test body can create a model
    // that asks for usage.
    FakeUsagePages usage{service};
};

TEST_F(CloudUsageList, PagesLoadOneAfterAnotherUntilTheLast) {
    usage.page("", pageJson({{"a"}, {"b", "record", "pending"}}, "c2"));
    // The capital in "Talk" is deliberate: the kind is matched exactly, so this row is titled
    // "Other" and not Talk.
    usage.page("c2", pageJson({{"c", "Talk", "released"}}, std::nullopt));
    CloudUsageListModel* listing = openPane(voiceModel());
    ASSERT_NE(listing, nullptr);
    ASSERT_TRUE(waitUntil([&] { return listing->hasUsage() && !listing->loading(); }));
    EXPECT_EQ(ids(*listing), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(findByName(window, QStringLiteral("availableRow"))->property("value").toString(), QStringLiteral("480 credits"));
    // Comes from the reserved credits of the page, not from the items listed.
    EXPECT_EQ(listing->inUse(), QStringLiteral("20 credits"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("usageLoadMore")); }));
    waitAndClick(QStringLiteral("usageLoadMore"));
    ASSERT_TRUE(waitUntil([&] { return listing->items().size() == 3 && !listing->loading(); }));
    EXPECT_FALSE(listing->hasMore());
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("usageLoadMore")); })) << "the last page has no cursor";
    EXPECT_TRUE(listing->problem().isEmpty());
    const QList<CloudUsageRow> rows = listing->rows();
    EXPECT_EQ(rows.at(1).value, QStringLiteral("Settling"));
    EXPECT_EQ(rows.at(2).title, QStringLiteral("Other"));
    EXPECT_EQ(rows.at(2).value, QStringLiteral("Returned"));
    // The typed rows as the pane draws them.
    EXPECT_EQ(
        findByName(findByName(window, QStringLiteral("usageRow:b")), QStringLiteral("usageValue"))->property("text").toString(),
        QStringLiteral("Settling"));
    EXPECT_EQ(findByName(window, QStringLiteral("usageRow:b"))->property("title").toString(), QStringLiteral("Record"));
    EXPECT_EQ(findByName(window, QStringLiteral("month:Talk"))->property("value").toString(), QStringLiteral("400 credits"));
    // Each page was asked for once, and the second request carried the cursor of the first page.
    EXPECT_EQ(usage.asked(), (std::vector<std::string>{"", "c2"}));
    saveAppearances(QStringLiteral("usage-list"));
}

// A next page that does not fit the listing is dropped with one sentence.
struct MisfitCase : NamedCase {
    std::vector<std::pair<std::string, std::string>> pages; // cursor, body
    // Clicks on the load button; the last of them brings the page that does not fit.
    int loadMores;
    int listed;
};

class CloudUsageMisfit : public CloudUsageList, public ::testing::WithParamInterface<MisfitCase> {};

TEST_P(CloudUsageMisfit, NothingIsAppendedAndRefreshStartsAgain) {
    for (const auto& [cursor, body] : GetParam().pages) usage.page(cursor, body);
    CloudUsageListModel* listing = openPane(voiceModel());
    ASSERT_NE(listing, nullptr);
    ASSERT_TRUE(waitUntil([&] { return listing->hasUsage() && !listing->loading(); }));
    for (int i = 0; i < GetParam().loadMores; ++i) {
        // Counted before the click. Loading may still be false just after it, so waiting for
        // loading to end would not prove that the request was made.
        const std::size_t asked = usage.asked().size();
        waitAndClick(QStringLiteral("usageLoadMore"));
        ASSERT_TRUE(waitUntil([&] { return usage.asked().size() == asked + 1 && !listing->loading(); }));
    }
    EXPECT_EQ(listing->problem(), QStringLiteral("Usage changed while loading. Refresh to start again."));
    EXPECT_EQ(int(listing->items().size()), GetParam().listed);
    // The dropped page changes nothing, its cursor included, so the button remains.
    EXPECT_TRUE(listing->hasMore()) << "the cursor stays";
    EXPECT_TRUE(shown(QStringLiteral("usageProblem")));
}

// In repeatedCursor the pages give a, b and c, and the last points back to c2; the third click
// fetches b again, so 3 items stay. In newPeriod the second page starts in January instead of
// December and only a is kept. In repeatedItem the second page brings b again, so a and b stay,
// and there is still more to load although the dropped page had no cursor.
INSTANTIATE_TEST_SUITE_P(
    Pages, CloudUsageMisfit,
    ::testing::Values(
        MisfitCase{{"repeatedCursor"},
                   {{"", pageJson({{"a"}}, "c2")}, {"c2", pageJson({{"b"}}, "c3")}, {"c3", pageJson({{"c"}}, "c2")}},
                   3,
                   3},
        MisfitCase{{"newPeriod"}, {{"", pageJson({{"a"}}, "c2")}, {"c2", pageJson({{"b"}}, "c3", "2027-01-01T00:00:00Z")}}, 1, 1},
        MisfitCase{{"repeatedItem"}, {{"", pageJson({{"a"}, {"b"}}, "c2")}, {"c2", pageJson({{"b"}}, std::nullopt)}}, 1, 2}),
    caseName);

TEST_F(CloudUsageList, A404FirstPageSaysTheServiceHasNoDetailsYet) {
    usage.answer("", FakeService::Response::json(404, R"({"error":{"code":"not_found","message":"Not found."}})"));
    NotesModel& notes = voiceModel();
    CloudUsageListModel* listing = openPane(notes);
    ASSERT_NE(listing, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !listing->problem().isEmpty() && !listing->loading(); }));
    EXPECT_EQ(listing->problem(), QStringLiteral("Detailed usage is not available from the service yet."));
    EXPECT_EQ(textOf(QStringLiteral("monthPlaceholder")), QStringLiteral("Monthly spending is not available."));
    EXPECT_TRUE(listing->rows().isEmpty());
    BillingStatus billing;
    // The balance serves only as a substitute for the available credits. The amount in use has no
    // such source, so it stays "Not available".
    billing.credits.balance = 77;
    notes.setBilling(billing);
    EXPECT_EQ(listing->available(), QStringLiteral("77 credits")) << "the billing status fills in";
    EXPECT_EQ(listing->inUse(), QStringLiteral("Not available"));
}

TEST_F(CloudUsageList, AnEarlierListingsAnswerChangesNothingAfterAnAccountSwitch) {
    // The first account's first page is slow; the new account's is not.
    usage.page("", pageJson({{"old"}}, "c2"), std::chrono::milliseconds(1500));
    // Both answers wait under the empty cursor, so the order of the requests decides which account
    // gets which.
    usage.page("", pageJson({{"new"}}, std::nullopt, "2026-12-01T00:00:00Z", 9));
    NotesModel& notes = voiceModel();
    CloudUsageListModel* listing = openPane(notes);
    ASSERT_NE(listing, nullptr);
    // The switch must come after the first request has taken the slow answer; otherwise the new
    // account could receive it.
    ASSERT_TRUE(waitUntil([&] { return usage.asked().size() == 1 && listing->loading(); }));
    AccountSession other = voiceAccount();
    other.user.id = QStringLiteral("0b1c2d3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e");
    notes.setSession(other);
    // The new listing asks for its own first page while the old request runs.
    ASSERT_TRUE(waitUntil([&] { return usage.asked().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return listing->hasUsage() && !listing->loading(); }));
    EXPECT_EQ(ids(*listing), QStringList{QStringLiteral("new")});
    // The old answer arrives and is dropped.
    runEventsFor(std::chrono::milliseconds(2000));
    // The 2000 ms spent here outlast the 1500 ms delay, so the old page has had time to arrive.
    EXPECT_EQ(ids(*listing), QStringList{QStringLiteral("new")});
    EXPECT_EQ(listing->available(), QStringLiteral("9 credits"));
    EXPECT_FALSE(listing->loading());
    // The old page carried a cursor, so a true value here would mean that part of it was taken
    // over.
    EXPECT_FALSE(listing->hasMore());
}

TEST_F(CloudUsageList, TheFirstPageLoadsOnceTheSavedAccountIsConfirmed) {
    usage.page("", pageJson({{"a"}}, std::nullopt));
    // A saved account the service has not confirmed yet when the pane opens.
    NotesModel& notes = cloudModel(voiceAccount());
    // Used without a window, so the test alone decides when the listing appears and when it gets
    // its notes.
    CloudUsageListModel listing;
    listing.appear();
    listing.setNotes(&notes);
    // Gives a request sent too early the time to reach the service before the check that none did.
    runEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(usage.asked().empty());
    EXPECT_EQ(listing.monthPlaceholder(), QStringLiteral("Monthly spending is not available."));
    runTask(notes.restoreSession());
    ASSERT_TRUE(notes.sessionConfirmed());
    ASSERT_TRUE(waitUntil([&] { return listing.hasUsage() && !listing.loading(); }));
    EXPECT_EQ(ids(listing), QStringList{QStringLiteral("a")});
    // Confirming the account triggers one load and no second one.
    EXPECT_EQ(usage.asked(), std::vector<std::string>{""});
}

} // namespace
} // namespace vellora::test
