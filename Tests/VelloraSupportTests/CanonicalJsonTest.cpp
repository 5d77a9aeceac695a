/*
 * Pins down the exact text of the canonical JSON writer, including key order, escapes and number
 * forms. The table-driven cases go through parse and canonical and are compared with a literal
 * string, so a change of one character fails. The remaining tests cover insertion order, the
 * integer check and OrderedObject, which keeps its own order while plain objects are sorted.
 */
#include "VelloraSupport/CanonicalJson.h"
#include "TestCases.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using vellora::json::CanonicalOptions;

namespace {

// The base class is initialised first, so the case name leads in the braces. A case that leaves
// out the options gets the defaults of CanonicalOptions.
struct GoldenCase : vellora::test::NamedCase {
    const char* input;    // JSON text, parsed with QJsonDocument
    const char* expected; // canonical text
    CanonicalOptions options{};
};

QJsonValue parse(const char* text) {
    // The array lets a bare number or string be parsed as a document. Text that does not parse
    // gives an empty array, and at(0) is then an undefined value.
    const QByteArray wrapped = QByteArray("[") + text + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

class CanonicalGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(CanonicalGolden, WritesTheExactText) {
    const GoldenCase& c = GetParam();
    EXPECT_EQ(vellora::json::canonical(parse(c.input), c.options).toStdString(), std::string(c.expected));
}

// The flags are positional: the first turns on escaping of slashes, the second escaping of angle
// brackets. Swapping them would still compile.
constexpr CanonicalOptions unescapedSlash{false, false};
constexpr CanonicalOptions promptSafe{false, true};

// Some cases guard against plausible shortcuts. 9223372036854775807 has no exact double, so
// passing it through one would alter it. Keys are ordered by code point: comparing UTF-16 units
// would put 😀, which starts with the surrogate D83D, before ﬀ (U+FB00), while by code point
// U+1F600 comes last.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanonicalGolden,
    ::testing::Values(GoldenCase{"sortsKeysAtEveryLevel", R"({"b":1,"a":{"z":true,"y":null}})",
                                 R"({"a":{"y":null,"z":true},"b":1})"},
                      GoldenCase{"compactArrays", R"([ 1 , "x" , [ ] , { } ])", R"([1,"x",[],{}])"},
                      GoldenCase{"escapesSlashByDefault", R"({"url":"a/b"})", R"({"url":"a\/b"})"},
                      GoldenCase{"leavesSlashWhenAsked", R"({"url":"a/b"})", R"({"url":"a/b"})", unescapedSlash},
                      GoldenCase{"escapesAngleBracketsWhenAsked", R"("<b>/")", R"("\u003cb\u003e/")", promptSafe},
                      GoldenCase{"shortEscapes", R"("q\"b\\n\nt\tr\rf\fb\b")", R"("q\"b\\n\nt\tr\rf\fb\b")"},
                      GoldenCase{"otherControlsAsUnicode", R"("\u0001\u001f")", R"("\u0001\u001f")"},
                      GoldenCase{"nonAsciiAsUtf8", R"("é😀\u2028")", "\"é😀\u2028\""},
                      GoldenCase{"largestInteger", "9223372036854775807", "9223372036854775807"},
                      GoldenCase{"negativeInteger", "-42", "-42"}, GoldenCase{"fraction", "0.1", "0.1"},
                      GoldenCase{"integralDouble", "3.0", "3"}, GoldenCase{"exponent", "1e300", "1e+300"},
                      GoldenCase{"keysInScalarOrder", R"({"é":1,"z":2,"😀":3,"ﬀ":4})", R"({"z":2,"é":1,"ﬀ":4,"😀":3})"}),
    vellora::test::caseName);

TEST(CanonicalJson, EqualObjectsGiveEqualTextWhateverTheInsertionOrder) {
    QJsonObject first;
    first.insert(QStringLiteral("b"), 2);
    first.insert(QStringLiteral("a"), QStringLiteral("x"));
    QJsonObject second;
    second.insert(QStringLiteral("a"), QStringLiteral("x"));
    second.insert(QStringLiteral("b"), 2);
    EXPECT_EQ(vellora::json::canonical(first), vellora::json::canonical(second));
}

TEST(CanonicalJson, TellsIntegerTokensFromNumbers) {
    EXPECT_TRUE(vellora::json::isInteger(parse("12")));
    EXPECT_TRUE(vellora::json::isInteger(QJsonValue(qint64(9223372036854775807LL))));
    // A fractional number and a string of digits both fail the check, so the type counts as well
    // as the value.
    EXPECT_FALSE(vellora::json::isInteger(parse("12.5")));
    EXPECT_FALSE(vellora::json::isInteger(parse("\"12\"")));
}

TEST(OrderedObject, KeepsDeclarationOrderAndSortsNestedObjects) {
    vellora::json::OrderedObject inner;
    // insert returns the object itself, so the chain adds both keys to `inner`. They go in against
    // alphabetical order to make any sorting visible.
    inner.insert(QStringLiteral("z"), 1).insert(QStringLiteral("a"), 2);
    vellora::json::OrderedObject body;
    body.insert(QStringLiteral("title"), QStringLiteral("a/b"))
        .insert(QStringLiteral("nested"), inner)
        .insert(QStringLiteral("labels"), QJsonObject{{QStringLiteral("y"), 1}, {QStringLiteral("b"), 2}});
    // `nested` stays z, a because it is an OrderedObject, while `labels` comes out as b, y because
    // a QJsonObject inside it is sorted.
    EXPECT_EQ(body.toJson().toStdString(), R"({"title":"a\/b","nested":{"z":1,"a":2},"labels":{"b":2,"y":1}})");
    // The options change the escaping of the slash but leave the order alone.
    EXPECT_EQ(body.toJson(unescapedSlash).toStdString(), R"({"title":"a/b","nested":{"z":1,"a":2},"labels":{"b":2,"y":1}})");
}

} // namespace
