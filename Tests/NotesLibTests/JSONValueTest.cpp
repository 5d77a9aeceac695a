#include "NotesLib/JSONValue.h"
#include "TestCases.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using notes::JSONError;
using notes::JSONValue;

namespace {

struct ReadCase : vellora::test::NamedCase {
    const char* json;
    JSONValue expected;
};

class JSONValueRead : public testing::TestWithParam<ReadCase> {};

TEST_P(JSONValueRead, readsTheKindTheTokenHas) {
    const ReadCase& c = GetParam();
    const JSONValue value = JSONValue::fromJson(QByteArray(c.json));
    EXPECT_EQ(value.kind(), c.expected.kind());
    EXPECT_TRUE(value == c.expected) << value.toJson().constData();
}

JSONValue object(std::initializer_list<std::pair<const QString, JSONValue>> members) {
    return JSONValue(JSONValue::Object(members));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JSONValueRead,
    testing::Values(ReadCase{"null", "null", JSONValue()}, ReadCase{"literalTrue", "true", JSONValue(true)},
                    ReadCase{"one", "1", JSONValue(1)}, ReadCase{"negative", "-7", JSONValue(-7)},
                    ReadCase{"fraction", "1.5", JSONValue(1.5)}, ReadCase{"quotedOne", "\"1\"", JSONValue(QStringLiteral("1"))},
                    ReadCase{"emptyArray", "[]", JSONValue(JSONValue::Array{})},
                    ReadCase{"emptyObject", "{}", JSONValue(JSONValue::Object{})},
                    ReadCase{"largestInteger", "9223372036854775807", JSONValue(std::numeric_limits<qint64>::max())},
                    ReadCase{"smallestInteger", "-9223372036854775808", JSONValue(std::numeric_limits<qint64>::min())},
                    ReadCase{"beyondInteger", "9223372036854775808", JSONValue(9223372036854775808.0)},
                    ReadCase{"negativeZero", "-0.0", JSONValue(-0.0)}, ReadCase{"wholeFraction", "2.0", JSONValue(2.0)},
                    ReadCase{"exponent", "1e3", JSONValue(1000.0)}, ReadCase{"huge", "1e300", JSONValue(1e300)},
                    ReadCase{"underflow", "1e-400", JSONValue(0.0)},
                    ReadCase{"escapes", R"("\u00e9\ud83d\ude00\/\n")", JSONValue(QStringLiteral("\u00e9\U0001F600/\n"))},
                    ReadCase{"utf8", "\"\xc3\xa9\xf0\x9f\x98\x80\"", JSONValue(QStringLiteral("\u00e9\U0001F600"))},
                    ReadCase{"lastDuplicateWins", R"({"a":1,"a":2})", object({{QStringLiteral("a"), JSONValue(2)}})},
                    ReadCase{"nullMemberStays", "{\"a\":null}", object({{QStringLiteral("a"), JSONValue()}})}),
    vellora::test::caseName);

TEST(JSONValue, integerNeverEqualsNumber) {
    EXPECT_FALSE(JSONValue(1) == JSONValue(1.0));
    EXPECT_TRUE(JSONValue(0.0) == JSONValue(-0.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(JSONValue(nan) == JSONValue(nan));
    EXPECT_FALSE(JSONValue(true) == JSONValue(1));
    EXPECT_TRUE(JSONValue() == JSONValue());
}

TEST(JSONValue, arraysKeepOrderObjectsDoNot) {
    EXPECT_FALSE(JSONValue::fromJson("[1,2]") == JSONValue::fromJson("[2,1]"));
    EXPECT_TRUE(JSONValue::fromJson(R"({"a":1,"b":2})") == JSONValue::fromJson(R"({"b":2,"a":1})"));
    EXPECT_FALSE(JSONValue::fromJson(R"({"a":1})") == JSONValue::fromJson(R"({"a":1,"b":2})"));
}

TEST(JSONValue, textsCompareByCanonicalEquivalence) {
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_TRUE(JSONValue(composed) == JSONValue(decomposed));
    EXPECT_TRUE(object({{composed, JSONValue(1)}}) == object({{decomposed, JSONValue(1)}}));
    EXPECT_FALSE(JSONValue(QStringLiteral("Cafe")) == JSONValue(QStringLiteral("cafe")));
}

TEST(JSONValue, writingReadsBackEqualAndExact) {
    const char* texts[] = {
        R"({"b":[1,2.5,-0.0,"x\/y"],"a":{"n":null,"t":true},"big":9223372036854775807,"min":-9223372036854775808})",
        R"(["\u0000\n\"\\","\ud83d\ude00",1e-7,2.0,123456789012345678])",
    };
    for (const char* text : texts) {
        const JSONValue value = JSONValue::fromJson(QByteArray(text));
        const QByteArray written = value.toJson();
        EXPECT_TRUE(JSONValue::fromJson(written) == value) << written.constData();
        EXPECT_EQ(JSONValue::fromJson(written).toJson(), written);
    }
    EXPECT_EQ(JSONValue(2.0).toJson(), QByteArray("2.0"));
    EXPECT_EQ(JSONValue::fromJson("2.0").kind(), JSONValue::Kind::number);
    EXPECT_TRUE(std::signbit(*JSONValue::fromJson(JSONValue(-0.0).toJson()).number()));
    EXPECT_EQ(JSONValue(std::numeric_limits<qint64>::min()).toJson(), QByteArray("-9223372036854775808"));
}

TEST(JSONValue, refusesWhatIsNotOneValue) {
    for (const char* text : {"",
                             " ",
                             "1 2",
                             "[1",
                             "{\"a\":}",
                             "nul",
                             "'x'",
                             "1,2",
                             "[1],[2]",
                             "NaN",
                             "01",
                             "-",
                             "1.",
                             ".5",
                             "+1",
                             "1e",
                             "1e999",
                             "[1,]",
                             "{\"a\":1,}",
                             "\"\\ud800\"",
                             "\"\\udc00x\"",
                             "\"\\x\"",
                             "\"a\nb\"",
                             "\"\xc3\"",
                             "\"\xc0\xaf\"",
                             "\"\xed\xa0\x80\"",
                             "\"\xf5\x80\x80\x80\"",
                             "{1:2}",
                             "[\"a\" \"b\"]"}) {
        EXPECT_THROW(JSONValue::fromJson(QByteArray(text)), JSONError) << text;
    }
    EXPECT_THROW(JSONValue(std::numeric_limits<double>::infinity()).toJson(), JSONError);
    EXPECT_THROW(JSONValue(JSONValue::Array{JSONValue(std::nan(""))}).toJson(), JSONError);
}

TEST(JSONValue, bridgesToQtKeepIntegersExact) {
    const JSONValue value = JSONValue::fromJson(R"({"i":9223372036854775807,"d":1.5,"s":"x","a":[null]})");
    const QJsonValue qt = value.toQJsonValue();
    EXPECT_EQ(qt.toObject().value(QStringLiteral("i")).toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(JSONValue::fromQJsonValue(qt) == value);
    EXPECT_THROW(JSONValue::fromQJsonValue(QJsonValue(QJsonValue::Undefined)), JSONError);
}

} // namespace
