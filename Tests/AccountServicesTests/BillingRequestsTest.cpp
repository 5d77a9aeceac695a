/*
 * Tests the billing requests and the note export of ProductService against a fake HTTP service.
 * Each test registers answers on the fake, runs a service call to its end with runTask, and
 * compares the result, the recorded requests or the text of the CloudError. Input that must be
 * refused locally is checked by a request count of 0. The export tests add a temporary folder and
 * look at what is left in it, after success and after failure.
 */
#include "VelloraCloudIntegration/BillingHosts.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegrationTests/CloudTestSupport.h"
#include "FakeCloudRoutes.h"
#include "FakeNotesRoutes.h"
#include "TestSupport.h"

#include "NotesLib/NotesAPIError.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

using namespace vellora;
using namespace vellora::test;

namespace {

// Turns the outcome of a call into text, so that success and refusal are compared in the same way:
// "no error" means the call returned. Only CloudError is caught; another exception leaves this
// function and fails the test.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const CloudError& error) {
        return error.message().toStdString();
    }
    return "no error";
}

class BillingRequests : public ::testing::Test {
protected:
    void TearDown() override { QNetworkAccessManager().clearConnectionCache(); }
    // Every call builds a new service over the same fake and storage, so two calls in one test
    // share only what those two hold, not the state of a service object.
    ProductService service() { return ProductService(fakeServiceConfiguration(fake), storage); }

    FakeService fake;
    // The export tests give FakeNotesRoutes this same token, so the two texts must be changed
    // together.
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>(QStringLiteral("stored-token"));
};

struct DestinationCase : vellora::test::NamedCase {
    QString url;
    bool upgrade;
    bool accepted;
};

class BillingDestinationCheck : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(BillingDestinationCheck, OpensOnlyTheExpectedPaymentHosts) {
    const DestinationCase& c = GetParam();
    const std::string outcome = messageOf([&] { ProductService::checkedBillingDestination(c.url, c.upgrade); });
    // A refusal is matched by the start of its sentence only, because the host named in the
    // parentheses differs from case to case.
    if (c.accepted)
        EXPECT_EQ(outcome, "no error");
    else
        EXPECT_NE(outcome.find("The billing service returned an unexpected address ("), std::string::npos) << outcome;
}

const QString checkoutHost = QStringLiteral("https://checkout.pay.vellora.app");
const QString portalHost = QStringLiteral("https://billing.pay.vellora.app");

// The flag upgrade selects the checkout host when true and the portal host when false, so each
// host is also tried with the other flag and must fail. The explicit port 443 and the upper-case
// host name the same server as the accepted form, yet they are refused: the address has to match
// as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, BillingDestinationCheck,
    ::testing::Values(DestinationCase{"checkoutWithFragment", checkoutHost + QStringLiteral("/c/pay/x#frag"), true, true},
                      DestinationCase{"portalWithFragment", portalHost + QStringLiteral("/p/x#frag"), false, false},
                      DestinationCase{"checkoutHostForPortal", checkoutHost + QStringLiteral("/x"), false, false},
                      DestinationCase{"portalHostForCheckout", portalHost + QStringLiteral("/x"), true, false},
                      DestinationCase{"sharedPaymentHost", QStringLiteral("https://pay.vellora.app/x"), false, true},
                      DestinationCase{"plainHttp", QStringLiteral("http://checkout.pay.vellora.app/x"), true, false},
                      DestinationCase{"explicitPort", QStringLiteral("https://checkout.pay.vellora.app:443/x"), true, false},
                      DestinationCase{"userName", QStringLiteral("https://me@checkout.pay.vellora.app/x"), true, false},
                      DestinationCase{"upperCaseHost", QStringLiteral("https://CHECKOUT.pay.vellora.app/x"), true, false}),
    vellora::test::caseName);

TEST(BillingDestinationCheck, NamesTheHostOrNoHost) {
    // A mailto address has no authority, so there is no host to name and the message says so in
    // its place.
    EXPECT_EQ(messageOf([] { ProductService::checkedBillingDestination(QStringLiteral("mailto:x"), true); }),
              "The billing service returned an unexpected address (no host). Try again from vellora.app/app.");
    const QString longHost = QString(300, QLatin1Char('h'));
    const std::string message =
        messageOf([&] { ProductService::checkedBillingDestination(QStringLiteral("https://") + longHost, true); });
    // The search needs 253 h characters directly before the closing parenthesis, so a message that
    // kept fewer of the 300 would fail.
    EXPECT_NE(message.find(QString(253, QLatin1Char('h')).toStdString() + ")"), std::string::npos);
}

TEST(CreditCheckout, IdentifierAndPageChecks) {
    // The longest accepted identifier has 253 characters with its prefix: 3 + 250 passes and 3 +
    // 251 does not.
    EXPECT_TRUE(ProductService::validCreditCheckoutID(QStringLiteral("cs_") + QString(250, QLatin1Char('a'))));
    EXPECT_FALSE(ProductService::validCreditCheckoutID(QStringLiteral("cs_") + QString(251, QLatin1Char('a'))));
    EXPECT_FALSE(ProductService::validCreditCheckoutID(QStringLiteral("cs_a-b")));
    EXPECT_FALSE(ProductService::validCreditCheckoutID(QStringLiteral("CS_abc")));
    // A final line feed needs its own case, because "$" in a regular expression also matches just
    // before one.
    EXPECT_FALSE(ProductService::validCreditCheckoutID(QStringLiteral("cs_abc\n")));
    EXPECT_EQ(messageOf([] { ProductService::checkedCreditCheckoutDestination(checkoutHost + QStringLiteral("/c/pay/cs_1")); }),
              "no error");
    // The right host is not enough here: the path must begin with "/c/pay/", and the next case
    // shows that its letter case counts.
    EXPECT_EQ(messageOf([] { ProductService::checkedCreditCheckoutDestination(checkoutHost + QStringLiteral("/pay/cs_1")); }),
              "The checkout address could not be verified.");
    EXPECT_EQ(messageOf([] { ProductService::checkedCreditCheckoutDestination(checkoutHost + QStringLiteral("/C/PAY/cs_1")); }),
              "The checkout address could not be verified.");
}

TEST_F(BillingRequests, CreditCheckoutSendsOneAmountWithTheOperationIdentifier) {
    // This handler stays registered for the whole test and also answers the request with the nil
    // UUID at the end.
    fake.on("POST", "/api/v1/billing/credit-packs/checkout", [](const FakeService::Request&) {
        return FakeService::Response::json(
            200, R"({"id":"cs_test_1","url":"https://checkout.pay.vellora.app/c/pay/cs_test_1","status":"open"})");
    });
    const QString operation = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const auto checkout = runTask(service().billingCreditCheckout(std::nullopt, 500, operation));
    EXPECT_EQ(checkout.id, QStringLiteral("cs_test_1"));
    const auto request = fake.requests().back();
    // Only the chosen amount is in the body. The operation identifier travels in a header,
    // unchanged and still in upper case, so that a repeated request can be recognised as the same
    // operation.
    EXPECT_EQ(request.body, R"({"credits":500})");
    EXPECT_EQ(request.header("Idempotency-Key"), operation.toStdString());
    EXPECT_EQ(request.header("X-Vellora-Price-Display"), "1");

    // Forgets the successful request, so that the count of 0 below speaks only for the refused
    // calls.
    fake.clearRequests();
    // A checkout takes either a pack or an amount. Both together and neither of them are refused
    // with the same sentence, and so is an operation identifier that is not a UUID.
    EXPECT_EQ(messageOf([&] { runTask(service().billingCreditCheckout(QStringLiteral("p"), 5, operation)); }),
              "Choose a credit amount.");
    EXPECT_EQ(messageOf([&] { runTask(service().billingCreditCheckout(std::nullopt, std::nullopt, operation)); }),
              "Choose a credit amount.");
    EXPECT_EQ(
        messageOf([&] { runTask(service().billingCreditCheckout(QStringLiteral("p"), std::nullopt, QStringLiteral("nope"))); }),
        "Choose a credit amount.");
    // QUuid would parse the form with braces, so this case fixes that only the plain 36-character
    // text is accepted.
    EXPECT_EQ(messageOf([&] {
                  runTask(service().billingCreditCheckout(QStringLiteral("p"), std::nullopt,
                                                          QLatin1Char('{') + operation + QLatin1Char('}')));
              }),
              "Choose a credit amount.");
    EXPECT_EQ(messageOf([&] { runTask(service().billingCreditCheckoutStatus(QStringLiteral("cs-bad"))); }),
              "Invalid checkout reference.");
    // All five calls above must fail before anything is sent.
    EXPECT_EQ(fake.requestCount(), 0u);

    // The nil UUID is a UUID all the same.
    const QString nil = QStringLiteral("00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(messageOf([&] { runTask(service().billingCreditCheckout(QStringLiteral("pack-1"), std::nullopt, nil)); }),
              "no error");
    EXPECT_EQ(fake.requests().back().body, R"({"packId":"pack-1"})");
    EXPECT_EQ(fake.requests().back().header("Idempotency-Key"), nil.toStdString());
}

TEST_F(BillingRequests, CatalogueChecksRefuseInconsistentOffers) {
    // Queues one answer for one request and returns the outcome, so each expectation below reads
    // exactly the catalogue it passes in.
    auto catalogue = [this](const std::string& body) {
        fake.respondOnce("GET", "/api/v1/billing/credit-packs", FakeService::Response::json(200, body));
        return messageOf([this] { runTask(service().billingCreditPacks()); });
    };
    // The defaults make a valid pack, so a case that changes one argument is refused because of
    // that argument.
    auto pack = [](const std::string& id, int credits = 100, int cents = 500, const std::string& currency = "usd") {
        return R"({"id":")" + id + R"(","credits":)" + std::to_string(credits) + R"(,"amountCents":)" + std::to_string(cents)
               + R"(,"currency":")" + currency + R"("})";
    };
    // Builds p0 to p19, with a comma before each pack but the first. These 20 packs pass, and p20
    // as the 21st makes the catalogue fail.
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += (i ? "," : "") + pack("p" + std::to_string(i));
    EXPECT_EQ(catalogue(R"({"packs":[)" + twenty + R"(],"requiresPro":true})"), "no error");
    EXPECT_EQ(catalogue(R"({"packs":[)" + twenty + "," + pack("p20") + R"(],"requiresPro":true})"),
              "The credit offer could not be verified.");
    // Both packs are valid alone; the repeated id is what makes the offer inconsistent.
    EXPECT_EQ(catalogue(R"({"packs":[)" + pack("a") + "," + pack("a") + R"(],"requiresPro":true})"),
              "The credit offer could not be verified.");
    EXPECT_EQ(catalogue(R"({"packs":[)" + pack("a", 10001) + R"(],"requiresPro":true})"),
              "The credit offer could not be verified.");
    EXPECT_EQ(catalogue(R"({"packs":[)" + pack("a", 100, 500, "USD") + R"(],"requiresPro":true})"),
              "The credit offer could not be verified.");
    EXPECT_EQ(
        catalogue(
            R"({"packs":[],"requiresPro":true,"custom":{"minCredits":1,"maxCredits":2000,"stepCredits":1,"amountCentsPerCredit":6,"currency":"usd"}})"),
        "The credit offer could not be verified.");
    // The maximum need not lie on a step: from 100 in steps of 100 the last amount is 1000, as
    // 1100 would pass 1050, and the offer is still accepted.
    EXPECT_EQ(
        catalogue(
            R"({"packs":[],"requiresPro":true,"custom":{"minCredits":100,"maxCredits":1050,"stepCredits":100,"amountCentsPerCredit":1,"currency":"usd"}})"),
        "no error");
    // The pack is valid, so the refusal comes from the display part, which has a sentence of its
    // own.
    EXPECT_EQ(
        catalogue(
            R"({"packs":[)" + pack("a")
            + R"(],"requiresPro":true,"display":{"mode":"all_in","available":true,"currency":"usd","taxIncluded":false,"validUntil":"soon"}})"),
        "The credit price display could not be verified. Refresh to try again.");
}

TEST_F(BillingRequests, UsagePagesAreCheckedBeforeTheyAreShown) {
    // The negative monthlyGrant, talkCredits and pendingEntries belong to the accepted page, while
    // a negative reserved is refused further down. The sign check is therefore not the same for
    // all numbers.
    const std::string good =
        R"({"asOf":"x","period":{"start":"2026-12-01T00:00:00Z","end":"2027-01-01T00:00:00Z","timeZone":"UTC","basis":"settled_at"},)"
        R"("credits":{"available":5,"reserved":0,"monthlyGrant":-1},"month":{"spentCredits":0,"talkCredits":-2,"recordCredits":0,"otherCredits":0,"settledEntries":0},)"
        R"("pendingEntries":-1,"recent":{"items":[{"id":"a","kind":"record","startedAt":"x","status":"settled"}],"nextCursor":"next"}})";
    fake.on("GET", "/api/v1/billing/usage",
            [good](const FakeService::Request&) { return FakeService::Response::json(200, good); });
    const auto usage = runTask(service().billingUsage());
    EXPECT_EQ(usage.recent.nextCursor.value_or(QString()), QStringLiteral("next"));
    EXPECT_EQ(fake.requests().back().query, "limit=20");
    runTask(service().billingUsage(QStringLiteral("a b")));
    // The space of the cursor must arrive as "%20", not as "+".
    EXPECT_EQ(fake.requests().back().query, "limit=20&cursor=a%20b");
    // The answer names "next" as the following page, which is the page just asked for. Accepting
    // it would let a reader that follows the cursors load the same page without end.
    EXPECT_EQ(messageOf([&] { runTask(service().billingUsage(QStringLiteral("next"))); }),
              "The usage response could not be read. Refresh to try again.");

    fake.clearRequests();
    EXPECT_EQ(messageOf([&] { runTask(service().billingUsage(QString())); }), "Invalid usage page.");
    EXPECT_EQ(messageOf([&] { runTask(service().billingUsage(QString(2049, QLatin1Char('c')))); }), "Invalid usage page.");
    // The euro sign takes 3 bytes in UTF-8, so these 1000 characters make 3000 bytes. They are
    // refused although the string is shorter in characters than the one before.
    EXPECT_EQ(messageOf([&] { runTask(service().billingUsage(QString(1000, QChar(0x20AC)))); }), "Invalid usage page.");
    EXPECT_EQ(fake.requestCount(), 0u);

    // Each pair replaces one piece of the good page by a bad one. The first text must occur in the
    // page exactly as written, since replace throws when find returns npos.
    const std::vector<std::pair<std::string, std::string>> refusals{
        {R"("timeZone":"UTC")", R"("timeZone":"utc")"},
        {R"("basis":"settled_at")", R"("basis":"created_at")"},
        {R"("start":"2026-12-01T00:00:00Z")", R"("start":"2026-12-01")"},
        {R"("reserved":0)", R"("reserved":-1)"},
        {R"("status":"settled")", R"("status":"refunded")"}};
    for (const auto& [from, to] : refusals) {
        std::string body = good;
        body.replace(body.find(from), from.size(), to);
        // The single answer has to win over the good page registered for the same path, or the
        // call would succeed.
        fake.respondOnce("GET", "/api/v1/billing/usage", FakeService::Response::json(200, body));
        EXPECT_EQ(messageOf([&] { runTask(service().billingUsage()); }),
                  "The usage response could not be read. Refresh to try again.")
            << to;
    }
}

TEST_F(BillingRequests, ARefusedUpgradeShowsTheServiceTextOrTheFixedSentence) {
    // Answers one upgrade request with status 409 and returns the message and the code of the
    // error. A missing code becomes empty text, so it can be compared like the others.
    auto refuse = [this](const std::optional<std::string>& code, const std::optional<std::string>& message) {
        fake.respondOnce("POST", "/api/v1/billing/checkout", cloud::refusal(409, code, message));
        try {
            runTask(service().billingDestination(true));
        } catch (const CloudError& error) {
            return std::make_pair(error.message().toStdString(), error.code().value_or(QString()).toStdString());
        }
        return std::make_pair(std::string("no error"), std::string());
    };
    // Without a code and a message the service fills in both: the fixed sentence and the code
    // "already_pro".
    EXPECT_EQ(refuse(std::nullopt, std::nullopt),
              std::make_pair(ProductService::alreadyProMessage.toStdString(), std::string("already_pro")));
    // A message of spaces counts as absent, so the sentence that belongs to the code is shown.
    EXPECT_EQ(
        refuse(std::string("pro_unavailable_in_country"), std::string("   ")),
        std::make_pair(std::string("Vellora Pro is coming soon in your country."), std::string("pro_unavailable_in_country")));
    // A message with text wins over the fixed sentences, even with an unknown code, and loses the
    // spaces around it.
    EXPECT_EQ(refuse(std::string("x"), std::string("  You are Pro already. ")),
              std::make_pair(std::string("You are Pro already."), std::string("x")));
    // The service text is used for the upgrade only. The same status on the portal request gives
    // the general sentence and drops "y".
    fake.respondOnce("POST", "/api/v1/billing/portal", cloud::refusal(409, std::string("x"), std::string("y")));
    EXPECT_EQ(messageOf([&] { runTask(service().billingDestination(false)); }), "The request failed. Please try again.");
}

class CloudExport : public BillingRequests {
protected:
    // Hidden entries are listed too, so that a temporary file whose name starts with a dot would
    // be noticed.
    QStringList entries() const { return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
    // Must stay declared before destination, whose initialiser calls folder.file; members are
    // built in the order of their declaration.
    TempFolder folder;
    QString destination = folder.file(QStringLiteral("notes.json"));
};

TEST_F(CloudExport, WritesEveryNoteThroughAllPagesIntoOneFile) {
    FakeNotesRoutes notes(fake, "stored-token", "/api/v1/");
    // Notes 0, 50, 100, 150 and 200 are added with the last argument true. The check of entry 50
    // for deletedAt below shows that such notes are exported and counted like the rest.
    for (int i = 0; i < 250; ++i) notes.addNote(QStringLiteral("Note %1").arg(i), QString(), {}, i % 50 == 0);
    const qint64 count = runTask(service().exportNotes(destination));
    EXPECT_EQ(count, 250);
    QFile file(destination);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The start is compared only up to the time, which changes with each run. Parsing the whole
    // text afterwards proves that the notes of all pages were joined into valid JSON.
    EXPECT_TRUE(bytes.startsWith(R"({"format":"vellora.export.v1","exportedAt":")"));
    EXPECT_TRUE(bytes.endsWith("]}\n"));
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();
    const QJsonArray exported = document.value(QStringLiteral("notes")).toArray();
    ASSERT_EQ(exported.size(), 250);
    EXPECT_EQ(exported.at(7).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Note 7"));
    EXPECT_TRUE(exported.at(50).toObject().contains(QStringLiteral("deletedAt")));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("notes.json")});
}

TEST_F(CloudExport, AnEmptyLibraryIsAnEmptyList) {
    FakeNotesRoutes notes(fake, "stored-token", "/api/v1/");
    EXPECT_EQ(runTask(service().exportNotes(destination)), 0);
    QFile file(destination);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The leading quote closes the time, so the empty list must follow directly as the last field.
    EXPECT_TRUE(file.readAll().endsWith(R"(","notes":[]})"
                                        "\n"));
}

struct ExportFailure : vellora::test::NamedCase {
    std::vector<std::string> pages; // answers of the successive list requests
    const char* sentence;
};

class CloudExportFailure : public CloudExport, public ::testing::WithParamInterface<ExportFailure> {};

TEST_P(CloudExportFailure, KeepsTheDestinationAndLeavesNoTemporaryFile) {
    // An older export stands at the destination, so the test can tell whether a failed run touched
    // it.
    QFile old(destination);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    // Held by shared_ptr, so that copies of the handler use one list and one counter.
    auto pages = std::make_shared<std::vector<std::string>>(GetParam().pages);
    auto index = std::make_shared<std::atomic<std::size_t>>(0);
    fake.on("GET", "/api/v1/notes", [pages, index](const FakeService::Request&) {
        // Requests past the last page get the last page again: with two pages the indexes are 0,
        // 1, 1. An export that asks too often thus never reads outside the list.
        const std::size_t at = std::min(index->fetch_add(1), pages->size() - 1);
        return FakeService::Response::json(200, (*pages)[at]);
    });
    EXPECT_EQ(messageOf([&] { runTask(service().exportNotes(destination)); }), GetParam().sentence);
    QFile kept(destination);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The old content must survive, so new content may reach the destination only after the last
    // page was accepted.
    EXPECT_EQ(kept.readAll(), QByteArray("previous"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("notes.json")});
}

// Fills in all the other fields, so that the failure cases are about paging and identifiers, not
// about an unreadable note.
std::string note(const std::string& id) {
    return R"({"id":")" + id
           + R"(","tenantId":"t","title":"t","bodyMarkdown":"","frontmatterJson":{},"labels":[],"pinned":false,)"
             R"("archived":false,"revision":1,"contentHash":"h","source":"app","agentProvenanceJson":{},"createdAt":"c","updatedAt":"u"})";
}

// The second case returns the cursor "c1" that led to it, which would repeat the page for ever. In
// the third the last page ends the list properly, so the repeated note "a" is the only reason to
// fail.
INSTANTIATE_TEST_SUITE_P(Cases, CloudExportFailure,
                         ::testing::Values(ExportFailure{"moreWithoutCursor",
                                                         {R"({"data":[)" + note("a") + R"(],"hasMore":true})"},
                                                         "The export could not load its next page."},
                                           ExportFailure{"repeatedCursor",
                                                         {R"({"data":[)" + note("a") + R"(],"hasMore":true,"nextCursor":"c1"})",
                                                          R"({"data":[)" + note("b") + R"(],"hasMore":true,"nextCursor":"c1"})"},
                                                         "The export could not load its next page."},
                                           ExportFailure{"duplicateAcrossPages",
                                                         {R"({"data":[)" + note("a") + R"(],"hasMore":true,"nextCursor":"c1"})",
                                                          R"({"data":[)" + note("a") + R"(],"hasMore":false})"},
                                                         "The export contained a duplicate note. Please try again."}),
                         vellora::test::caseName);

TEST_F(CloudExport, StopsWhenTheAccountChangesBetweenPages) {
    auto storageRef = storage;
    auto served = std::make_shared<std::atomic<int>>(0);
    fake.on("GET", "/api/v1/notes", [storageRef, served](const FakeService::Request&) {
        if (served->fetch_add(1) == 0) {
            // The token is gone before the first answer arrives. The second answer would end the
            // list normally, so without a check of the session the export would finish as a
            // success.
            storageRef->clear(); // signed out while the first page travels
            return FakeService::Response::json(200, R"({"data":[)" + note("a") + R"(],"hasMore":true,"nextCursor":"c1"})");
        }
        return FakeService::Response::json(200, R"({"data":[],"hasMore":false})");
    });
    EXPECT_EQ(messageOf([&] { runTask(service().exportNotes(destination)); }),
              "The account session changed. Start the export again.");
    // Nothing stood at the destination before, so the folder must be empty: neither a partial
    // export nor a temporary file stays.
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(CloudExport, AMissingFolderAndANotesRefusalAreReported) {
    EXPECT_EQ(messageOf([&] { runTask(service().exportNotes(folder.file(QStringLiteral("missing/notes.json")))); }),
              "Could not create the export file.");
    fake.on("GET", "/api/v1/notes", [](const FakeService::Request&) {
        return FakeService::Response::json(401, R"({"error":{"code":"unauthorized","message":"Sign in."}})");
    });
    // The refusal of the notes request arrives as NotesAPIError, so it is checked by type and not
    // through messageOf, which catches CloudError.
    EXPECT_THROW(runTask(service().exportNotes(destination)), notes::NotesAPIError);
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
