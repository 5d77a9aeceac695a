/*
 * Checks which combinations of base address, bundle id and development flag ServiceConfiguration
 * accepts, and how it refuses the others. One test pins the values of the built-in production
 * configuration. The table test builds a configuration from each row and follows the row's
 * outcome: compare the held values, or catch the expected exception type and compare its fields.
 * The type matters because address rules of the notes client and rules of the flavour fail with
 * different errors, and the client's come first.
 */
#include "VelloraSupport/CloudError.h"
#include "TestCases.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"

#include "NotesLib/NotesAPIError.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

// Table rows print as their names in test output.
const QString production = ServiceConfiguration::productionBundleID;
const QString development = ServiceConfiguration::developmentBundleID;

// Spells out the id and addresses instead of using the constants, so a changed constant fails here
// and not unnoticed.
TEST(ServiceConfiguration, CurrentIsAlwaysProduction) {
    const ServiceConfiguration configuration = ServiceConfiguration::current();
    EXPECT_FALSE(configuration.isDevelopment());
    EXPECT_EQ(configuration.bundleID(), QStringLiteral("com.dunmere.vellora"));
    EXPECT_EQ(configuration.apiBase().toString(), QStringLiteral("https://api.vellora.app/api/v1/"));
    EXPECT_EQ(configuration.callbackURI(), QStringLiteral("com.dunmere.vellora:/auth/callback"));
}

// The two refusals stand for different exception types: CloudError for a breach of the flavour's
// rules, NotesAPIError for an address the notes client itself refuses.
enum class Outcome { accepted, configurationError, notesClientError };

struct ConfigurationCase : test::NamedCase {
    const char* base;
    QString bundleID;
    bool isDevelopment;
    Outcome outcome;
    // Accepted rows must set this, as it is compared with the held address; the other outcomes
    // don't read it, so their rows leave it out.
    const char* heldBase = nullptr; // the normalised base, when accepted
};

class ServiceConfigurationCases : public ::testing::TestWithParam<ConfigurationCase> {};

// The same three arguments go to the constructor in each branch; only the expected result differs.
TEST_P(ServiceConfigurationCases, ValidatesLikeTheNotesClientThenTheFlavour) {
    const ConfigurationCase& c = GetParam();
    const QString base = QString::fromUtf8(c.base);
    switch (c.outcome) {
    case Outcome::accepted: {
        const ServiceConfiguration configuration(base, c.bundleID, c.isDevelopment);
        // Compares the normalised address, not the input: a base ending in "v1" or in "v1//" must
        // both be held with exactly one final slash.
        EXPECT_EQ(configuration.apiBase().toString(QUrl::FullyEncoded), QString::fromUtf8(c.heldBase));
        EXPECT_EQ(configuration.bundleID(), c.bundleID);
        EXPECT_EQ(configuration.isDevelopment(), c.isDevelopment);
        // The callback scheme is the bundle id itself, so the two flavours get different callback
        // addresses.
        EXPECT_EQ(configuration.callbackURI(), c.bundleID + QStringLiteral(":/auth/callback"));
        break;
    }
    case Outcome::configurationError:
        // Only the expected type is caught. Another exception escapes and fails the test, and a
        // constructor that throws nothing reaches FAIL.
        try {
            ServiceConfiguration(base, c.bundleID, c.isDevelopment);
            FAIL() << "accepted";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid application service configuration."));
            // Status 0 and the absent code belong to a refusal made locally, before any HTTP
            // answer could supply them.
            EXPECT_EQ(error.status(), 0);
            EXPECT_FALSE(error.code());
        }
        break;
    case Outcome::notesClientError:
        try {
            ServiceConfiguration(base, c.bundleID, c.isDevelopment);
            FAIL() << "accepted";
        } catch (const notes::NotesAPIError& error) {
            // Every refusal by the client has this one code, whether the cause is the scheme,
            // host, user, query or fragment.
            EXPECT_EQ(error.code(), QStringLiteral("invalid_authority"));
            EXPECT_EQ(error.status(), 0);
        }
        break;
    }
}

// Production rows accept a single base, give or take final slashes, and need the exact production
// id with the flag off; another case or a trailing blank in the id is refused. Development rows
// accept any https host, but plain http only for a loopback host. The row clientCheckComesFirst
// breaks two rules at once: plain http to another host, and the production id with the flag on.
// Expecting the client's error there fixes the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    Bases, ServiceConfigurationCases,
    ::testing::Values(ConfigurationCase{"productionWithoutFinalSlash", "https://api.vellora.app/api/v1", production, false,
                                        Outcome::accepted, "https://api.vellora.app/api/v1/"},
                      ConfigurationCase{"productionWithTwoFinalSlashes", "https://api.vellora.app/api/v1//", production, false,
                                        Outcome::accepted, "https://api.vellora.app/api/v1/"},
                      ConfigurationCase{"productionOtherHost", "https://api.example.com/api/v1/", production, false,
                                        Outcome::configurationError},
                      ConfigurationCase{"productionOtherPort", "https://api.vellora.app:8443/api/v1/", production, false,
                                        Outcome::configurationError},
                      ConfigurationCase{"productionOtherVersion", "https://api.vellora.app/api/v2/", production, false,
                                        Outcome::configurationError},
                      ConfigurationCase{"productionPlainHttpLoopback", "http://127.0.0.1:1/api/v1/", production, false,
                                        Outcome::notesClientError},
                      // The notes client judges the scheme as written, case included.
                      ConfigurationCase{"productionSchemeInCapitals", "HTTPS://api.vellora.app/api/v1/", production, false,
                                        Outcome::notesClientError},
                      ConfigurationCase{"developmentLoopbackSchemeInCapitals", "HTTP://127.0.0.1:1/api/v1/", development, true,
                                        Outcome::notesClientError},
                      ConfigurationCase{"productionWithQuery", "https://api.vellora.app/api/v1/?a=b", production, false,
                                        Outcome::notesClientError},
                      ConfigurationCase{"productionWithFragment", "https://api.vellora.app/api/v1/#top", production, false,
                                        Outcome::notesClientError},
                      ConfigurationCase{"productionWithUser", "https://someone@api.vellora.app/api/v1/", production, false,
                                        Outcome::notesClientError},
                      ConfigurationCase{"developmentIdWithoutFlag", "https://api.vellora.app/api/v1/", development, false,
                                        Outcome::configurationError},
                      ConfigurationCase{"productionIdWithFlag", "https://api.vellora.app/api/v1/", production, true,
                                        Outcome::configurationError},
                      ConfigurationCase{"idDiffersInCase", "https://api.vellora.app/api/v1/",
                                        QStringLiteral("com.dunmere.Vellora"), false, Outcome::configurationError},
                      ConfigurationCase{"idWithTrailingBlank", "https://api.vellora.app/api/v1/",
                                        QStringLiteral("com.dunmere.vellora "), false, Outcome::configurationError},
                      ConfigurationCase{"developmentLoopbackPortOne", "http://127.0.0.1:1/api/v1/", development, true,
                                        Outcome::accepted, "http://127.0.0.1:1/api/v1/"},
                      ConfigurationCase{"developmentLocalhost", "http://localhost:8080/api", development, true, Outcome::accepted,
                                        "http://localhost:8080/api/"},
                      ConfigurationCase{"developmentIPv6Loopback", "http://[::1]:8080/api/v1/", development, true,
                                        Outcome::accepted, "http://[::1]:8080/api/v1/"},
                      ConfigurationCase{"developmentAnyHttpsHost", "https://staging.example.org/x", development, true,
                                        Outcome::accepted, "https://staging.example.org/x/"},
                      ConfigurationCase{"developmentEmptyPath", "https://staging.example.org", development, true,
                                        Outcome::accepted, "https://staging.example.org/"},
                      ConfigurationCase{"developmentPlainHttpElsewhere", "http://example.org/api/v1/", development, true,
                                        Outcome::notesClientError},
                      ConfigurationCase{"clientCheckComesFirst", "http://example.org/api/v1/", production, true,
                                        Outcome::notesClientError},
                      ConfigurationCase{"noHost", "https:///api/v1/", development, true, Outcome::notesClientError}),
    test::caseName);

} // namespace
} // namespace vellora
