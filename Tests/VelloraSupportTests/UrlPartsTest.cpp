/*
 * Splits URL texts with UrlParts and checks that each part keeps the spelling it had, that
 * malformed texts are refused, and that query items are decoded in order. The table drives one
 * parameterized test, where a null pointer stands for an absent part and an empty string for a
 * part that is present but empty. The text helpers carry that difference into the comparison.
 */
#include "VelloraSupport/UrlParts.h"
#include "TestCases.h"

#include <gtest/gtest.h>

using vellora::UrlParts;

namespace {

// The defaults describe a URL with nothing in it, so a refused text needs only its name, the text
// and false.
struct UrlCase : vellora::test::NamedCase {
    const char* text;
    bool valid;
    const char* scheme = nullptr; // nullptr: absent
    const char* host = nullptr;
    const char* port = nullptr;
    const char* path = "";
    const char* query = nullptr;
    const char* fragment = nullptr;
};

std::optional<std::string> text(const std::optional<QString>& part) {
    if (!part) return std::nullopt;
    return part->toStdString();
}
std::optional<std::string> text(const char* part) {
    if (!part) return std::nullopt;
    return std::string(part);
}

class UrlPartsSplit : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlPartsSplit, KeepsEachPartAsWritten) {
    const UrlCase& c = GetParam();
    const auto parts = UrlParts::split(QString::fromUtf8(c.text));
    ASSERT_EQ(parts.has_value(), c.valid);
    if (!parts) return;
    EXPECT_EQ(text(parts->scheme), text(c.scheme));
    EXPECT_EQ(text(parts->host), text(c.host));
    EXPECT_EQ(text(parts->port), text(c.port));
    EXPECT_EQ(parts->path.toStdString(), std::string(c.path));
    EXPECT_EQ(text(parts->query), text(c.query));
    EXPECT_EQ(text(parts->fragment), text(c.fragment));
    EXPECT_EQ(parts->toString().toStdString(), std::string(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlPartsSplit,
    ::testing::Values(
        UrlCase{"full", "HTTPS://Example.COM:8443/a/%7Eb?x=1#top", true, "HTTPS", "Example.COM", "8443", "/a/%7Eb", "x=1", "top"},
        UrlCase{"emptyQueryAndFragmentArePresent", "https://h/?#", true, "https", "h", nullptr, "/", "", ""},
        UrlCase{"emptyPort", "http://h:/", true, "http", "h", "", "/"},
        UrlCase{"ipv6Host", "http://[::1]:80/p", true, "http", "[::1]", "80", "/p"},
        UrlCase{"lastAtEndsUserInfo", "https://good.example@evil.example/", true, "https", "evil.example", nullptr, "/"},
        UrlCase{"callbackWithoutAuthority", "com.dunmere.vellora:/callback?code=1", true, "com.dunmere.vellora", nullptr, nullptr,
                "/callback", "code=1"},
        UrlCase{"nonDigitPort", "http://h:x/", false}, UrlCase{"unclosedIpv6", "http://[::1/", false},
        UrlCase{"blank", "http://h/a b", false}, UrlCase{"nonAscii", "http://h/\u00e9", false},
        UrlCase{"brokenPercent", "http://h/%4", false}, UrlCase{"badScheme", "1http://h/", false}),
    vellora::test::caseName);

// Five items come from "a=1&b&=c&d=%2F+&a=2": b has no equals sign and so no value, "=c" has an
// empty name, %2F is decoded while the plus stays a plus, and the repeated a is kept.
TEST(UrlParts, QueryItemsAreDecodedInOrderWithEmptyAndValuelessItems) {
    const auto parts = UrlParts::split(QStringLiteral("https://h/?a=1&b&=c&d=%2F+&a=2"));
    ASSERT_TRUE(parts);
    const auto items = parts->queryItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].name, QStringLiteral("a"));
    EXPECT_EQ(items[0].value, QStringLiteral("1"));
    EXPECT_EQ(items[1].name, QStringLiteral("b"));
    EXPECT_FALSE(items[1].value.has_value());
    EXPECT_EQ(items[2].name, QString());
    EXPECT_EQ(items[2].value, QStringLiteral("c"));
    EXPECT_EQ(items[3].value, QStringLiteral("/+"));
    EXPECT_EQ(items[4].value, QStringLiteral("2"));
}

} // namespace
