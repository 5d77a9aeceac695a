/*
 * Builds CloudError values directly, with no network, and compares what the accessors return with
 * what the constructor received. The cases move from the text alone, through a failure with no
 * answer behind it, to a refusal that carries all its fields and is thrown.
 */
#include "VelloraSupport/CloudError.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(CloudError, DescriptionIsTheMessageExactly) {
    const CloudError error(QStringLiteral("Sign in to continue."), 401);
    EXPECT_EQ(error.description(), QStringLiteral("Sign in to continue."));
    EXPECT_EQ(error.message(), error.description());
    EXPECT_STREQ(error.what(), "Sign in to continue.");

    // Braces are needed here: with parentheses the line would declare a function that returns a
    // CloudError.
    const CloudError empty{QString()};
    EXPECT_TRUE(empty.description().isEmpty());
    EXPECT_TRUE(empty.message().isEmpty());
}

TEST(CloudError, LocalFailureHasNoStatusAndNoServiceFields) {
    const CloudError error(QStringLiteral("Invalid application service configuration."));
    // Zero is the status of an error that no HTTP answer caused.
    EXPECT_EQ(error.status(), 0);
    EXPECT_FALSE(error.code());
    EXPECT_FALSE(error.serviceMessage());
    EXPECT_FALSE(error.reason());
}

TEST(CloudError, KeepsTheRefusalFieldsAndIsCaughtAsAnError) {
    try {
        throw CloudError(QStringLiteral("Credit purchases are not available right now."), 403,
                         QStringLiteral("credit_packs_unavailable"), QString(), QStringLiteral("update_required"));
    } catch (const Error& caught) {
        // The pointer form of the cast yields null on a mismatch, so the assertion below can stop
        // the test before the pointer is used.
        const auto* error = dynamic_cast<const CloudError*>(&caught);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->status(), 403);
        EXPECT_EQ(error->code(), QStringLiteral("credit_packs_unavailable"));
        // A present empty service message is not an absent one.
        ASSERT_TRUE(error->serviceMessage());
        EXPECT_TRUE(error->serviceMessage()->isEmpty());
        EXPECT_EQ(error->reason(), QStringLiteral("update_required"));
    }
}

} // namespace
} // namespace vellora
