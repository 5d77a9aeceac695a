/*
 * Checks that isUuidText accepts 36 characters of hexadecimal digits grouped 8-4-4-4-12 in either
 * letter case, and refuses other spellings of a UUID. One table feeds a single parameterized test.
 */
#include "VelloraSupport/UuidText.h"

#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

// The expected answer concerns the form alone; version and variant digits do not matter, as the
// row made up of f shows.
struct UuidCase : test::NamedCase {
    QString text;
    bool uuid;
};

class UuidTexts : public ::testing::TestWithParam<UuidCase> {};

TEST_P(UuidTexts, AreUuidsInTheirStandardFormOnly) { EXPECT_EQ(isUuidText(GetParam().text), GetParam().uuid); }

// Four refused rows are also 36 characters long, so a length check would let them through:
// misgrouped has its first hyphen one place early, notHexadecimal ends in g, surroundingSpace
// trades a digit for a leading space, and fullWidthDigit ends in a character that Unicode counts
// as a digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, UuidTexts,
    ::testing::Values(UuidCase{{"lowerCase"}, QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"), true},
                      UuidCase{{"upperCase"}, QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), true},
                      UuidCase{{"mixedCase"}, QStringLiteral("6f9619FF-8b86-D011-b42d-00C04fc964ff"), true},
                      UuidCase{{"nil"}, QStringLiteral("00000000-0000-0000-0000-000000000000"), true},
                      UuidCase{{"anyVersionAndVariant"}, QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff"), true},
                      UuidCase{{"braces"}, QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"), false},
                      UuidCase{{"urn"}, QStringLiteral("urn:uuid:6f9619ff-8b86-d011-b42d-00c04fc964ff"), false},
                      UuidCase{{"noHyphens"}, QStringLiteral("6f9619ff8b86d011b42d00c04fc964ff"), false},
                      UuidCase{{"misgrouped"}, QStringLiteral("6f9619f-f8b86-d011-b42d-00c04fc964ff"), false},
                      UuidCase{{"notHexadecimal"}, QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964fg"), false},
                      UuidCase{{"surroundingSpace"}, QStringLiteral(" 6f9619ff-8b86-d011-b42d-00c04fc964f"), false},
                      UuidCase{{"fullWidthDigit"}, QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964f\uff11"), false},
                      UuidCase{{"empty"}, QString(), false}),
    test::caseName);

} // namespace
} // namespace vellora
