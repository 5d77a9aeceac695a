/*
 * Runs the notes client that ProductService hands out against a fake service and an in-memory
 * session store. The fixture joins both in one service, so a test changes the store and then looks
 * at what the fake received. The last test needs no fixture, since it compares only the address
 * and scheme a client takes from its configuration.
 */
#include "CloudTestSupport.h"
#include "FakeNotesRoutes.h"
#include "TestSupport.h"

#include "NotesLib/NotesAPIError.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using test::FakeService;

class ProductServiceNotes : public ::testing::Test {
protected:
    // Objects released with deleteLater wait for an event loop, so this delivers those pending
    // deletions while the fixture's members still exist.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared first because routes and service are built from it; members are destroyed in
    // reverse order, so both go before it.
    FakeService fake;
    test::FakeNotesRoutes routes{fake, "vault-token", "/api/v1/"};
    std::shared_ptr<test::MemoryStorage> storage = std::make_shared<test::MemoryStorage>();
    ProductService service{test::fakeServiceConfiguration(fake), storage};
};

AccountSession signedIn() {
    return AccountSession{QStringLiteral("vault-token"), QStringLiteral("2030-01-01T00:00:00Z"),
                          AccountUser{QStringLiteral("u"), QStringLiteral("e"), std::nullopt, QStringLiteral("t")},
                          AccountTenant{QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("p")}};
}

TEST_F(ProductServiceNotes, EveryReadMakesAClientWithTheFixedLimits) {
    const notes::NotesClient first = service.notes();
    const notes::NotesClient second = service.notes();
    EXPECT_EQ(first.apiBase(), second.apiBase());
    EXPECT_EQ(first.apiBase(), service.configuration().apiBase());
    EXPECT_EQ(first.timeout(), 30.0);
    EXPECT_EQ(first.maximum(), 8'388'608);
}

TEST_F(ProductServiceNotes, ClientReadsTheTokenWhenEachRequestStarts) {
    const notes::NotesClient client = service.notes(); // made while signed out
    storage->save(signedIn());
    EXPECT_NO_THROW(test::runTask(client.labels()));
    EXPECT_EQ(fake.requests().back().header("Authorization"), "Bearer vault-token");

    storage->clear();
    // Dropping the first call's entry lets the zero count at the end prove that the second call
    // failed before anything was sent.
    fake.clearRequests();
    try {
        test::runTask(client.labels());
        FAIL() << "sent without a session";
    } catch (const notes::NotesAPIError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("missing_credential"));
    }
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST(ProductService, PlainHttpNotesOnlyForTheDevelopmentFlavour) {
    const ServiceConfiguration development(QStringLiteral("http://127.0.0.1:1/api/v1/"),
                                           ServiceConfiguration::developmentBundleID, true);
    const ProductService service{development, std::make_shared<test::MemoryStorage>()};
    EXPECT_EQ(service.notes().apiBase(), development.apiBase());
    EXPECT_EQ(ProductService(ServiceConfiguration::current(), service.vault()).notes().apiBase().scheme(),
              QStringLiteral("https"));
}

} // namespace
} // namespace vellora
