/*
 * Checks how DiagnosticMessage turns marked values into text, and how category names map to enum
 * values and back. A table of cases feeds one parameterized test, where each row renders a message
 * and compares it with the expected text. Public values are cleaned of control characters and cut,
 * hashed ones become a short digest mark, private ones a fixed placeholder, and literal parts pass
 * through unchanged. The expected strings fix the exact output, so a change in formatting has to
 * be made here as well.
 */
#include "VelloraDiagnostics/DiagnosticCategory.h"
#include "TestCases.h"
#include "VelloraDiagnostics/DiagnosticMessage.h"
#include "VelloraSupport/Error.h"

#include <QCryptographicHash>
#include <QUuid>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>

namespace vellora {
namespace {

// Builds the expected mark independently of the message code: the first 12 of the 64 hex digits of
// the SHA-256 over the UTF-8 bytes. Equal bytes therefore give equal marks.
QString hashMark(const QByteArray& utf8) {
    return QStringLiteral("<hash:")
           + QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(12))
           + QStringLiteral(">");
}

QString repeated(const QString& part, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// The rendered type name includes the namespaces, so moving or renaming this type changes the
// expected text of the productErrorWithDescription row.
struct ProductFailure : Error {
    using Error::Error;
};

struct RenderCase : test::NamedCase {
    // Both sides are functions, so nothing is rendered until the test body calls them, and an
    // exception from rendering counts against that row alone.
    std::function<QString()> render;
    std::function<QString()> expected;
};

class DiagnosticRendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(DiagnosticRendering, rendersMarkedValues) {
    const RenderCase& row = GetParam();
    // Comparing as std::string lets a failure print both texts in readable form.
    EXPECT_EQ(row.render().toStdString(), row.expected().toStdString());
}

// 60 letters more than the 240 scalars a public value may keep.
const QString letters300 = repeated(QStringLiteral("a"), 300);
// The e is scalar 240 and its combining mark is scalar 241, so the cut falls between them and
// leaves a bare e. This limit counts scalars, unlike the one for a whole log line.
const QString combiningAtCut = repeated(QStringLiteral("a"), 239) + QStringLiteral("e\u0301zz");
// The emoji takes two UTF-16 units but is one scalar, number 240, so it stays whole and only the b
// is dropped. The result is 241 units long; a cut by units would split the pair.
const QString emojiAtCut = repeated(QStringLiteral("a"), 239) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("b");
// Given in upper case with braces, while the rendered form is lower case without them.
const QUuid fixedUuid = QUuid(QStringLiteral("{3F2A9C1B-0000-4ABC-8DEF-0123456789AB}"));

// Some rows differ in just one respect. An empty public value adds nothing, while an empty hashed
// one still gives a mark, the digest of no bytes. The hash is taken from the text before cleaning,
// so "a\tb" keeps its tab there, though the same text shown as public gets a blank.
INSTANTIATE_TEST_SUITE_P(
    Privacy, DiagnosticRendering,
    ::testing::Values(
        RenderCase{"emptyPublicAppendsNothing",
                   []() -> QString { return DiagnosticMessage::make("a=", Public(QString()), ";").text(); },
                   []() -> QString { return QStringLiteral("a=;"); }},
        RenderCase{"emptyHashIsHashOfNoBytes", []() -> QString { return DiagnosticMessage::make(Hashed(QString())).text(); },
                   []() -> QString { return QStringLiteral("<hash:e3b0c44298fc>"); }},
        RenderCase{"publicCutTo240Scalars", []() -> QString { return DiagnosticMessage::make(Public(letters300)).text(); },
                   []() -> QString { return repeated(QStringLiteral("a"), 240); }},
        RenderCase{"combiningMarkAtCutIsDropped",
                   []() -> QString { return DiagnosticMessage::make(Public(combiningAtCut)).text(); },
                   []() -> QString { return repeated(QStringLiteral("a"), 239) + QStringLiteral("e"); }},
        RenderCase{"surrogatePairCountsAsOneScalar",
                   []() -> QString { return DiagnosticMessage::make(Public(emojiAtCut)).text(); },
                   []() -> QString { return repeated(QStringLiteral("a"), 239) + QString::fromUtf8("\xF0\x9F\x98\x80"); }},
        RenderCase{"controlsAndSeparatorsBecomeBlanks",
                   []() -> QString {
                       // Each of the seven characters between the letters turns into one blank:
                       // tab, line feed, line separator, paragraph separator, next line, delete
                       // and carriage return. The zero-width space of the next row is a format
                       // character and stays.
                       return DiagnosticMessage::make(Public(QStringLiteral("a\tb\nc\u2028d\u2029e\u0085f\u007fg\rh"))).text();
                   },
                   []() -> QString { return QStringLiteral("a b c d e f g h"); }},
        RenderCase{"formatCharacterStays",
                   []() -> QString { return DiagnosticMessage::make(Public(QStringLiteral("a\u200Bb"))).text(); },
                   []() -> QString { return QStringLiteral("a\u200Bb"); }},
        RenderCase{"hashUsesUncleanedText",
                   []() -> QString { return DiagnosticMessage::make(Hashed(QStringLiteral("a\tb"))).text(); },
                   []() -> QString { return hashMark("a\tb"); }},
        RenderCase{"hashOfUtf8StdString",
                   []() -> QString { return DiagnosticMessage::make(Hashed(std::string("caf\xC3\xA9"))).text(); },
                   []() -> QString { return hashMark("caf\xC3\xA9"); }},
        RenderCase{"hashOfNumberHashesItsText", []() -> QString { return DiagnosticMessage::make(Hashed(42)).text(); },
                   []() -> QString { return hashMark("42"); }},
        RenderCase{"privateTextNeverShown",
                   []() -> QString { return DiagnosticMessage::make("t=", Private(QStringLiteral("secret"))).text(); },
                   []() -> QString { return QStringLiteral("t=<private>"); }},
        RenderCase{"privateOfAnyType",
                   []() -> QString {
                       // A private value shows the same placeholder whatever its type, so not even
                       // the kind or length of the value leaks into the text. No separator is
                       // added between the parts.
                       return DiagnosticMessage::make(Private(7.25), Private(QByteArray("token")), Private(fixedUuid)).text();
                   },
                   []() -> QString { return QStringLiteral("<private><private><private>"); }},
        RenderCase{"booleans", []() -> QString { return DiagnosticMessage::make(Public(false), " ", Public(true)).text(); },
                   []() -> QString { return QStringLiteral("false true"); }},
        RenderCase{"doublesWithThreeDecimals",
                   []() -> QString {
                       // The last value is a float, and floats of this size lie 0.125 apart.
                       // 1234567.8915f is therefore stored as 1234567.875, which three decimals
                       // show exactly.
                       return DiagnosticMessage::make(Public(2.5), " ", Public(1.0), " ", Public(-0.25), " ",
                                                      Public(1234567.8915f))
                           .text();
                   },
                   []() -> QString { return QStringLiteral("2.500 1.000 -0.250 1234567.875"); }},
        RenderCase{"nonFiniteDoubles",
                   []() -> QString {
                       // The sign of a NaN is dropped, while that of an infinity is kept.
                       return DiagnosticMessage::make(Public(std::numeric_limits<double>::quiet_NaN()), " ",
                                                      Public(-std::numeric_limits<double>::quiet_NaN()), " ",
                                                      Public(std::numeric_limits<double>::infinity()), " ",
                                                      Public(-std::numeric_limits<double>::infinity()))
                           .text();
                   },
                   []() -> QString { return QStringLiteral("nan nan inf -inf"); }},
        RenderCase{"integersOfEveryWidth",
                   []() -> QString {
                       // The extremes catch a detour through the wrong type: the largest quint64
                       // doesn't fit a signed 64-bit integer, and the smallest qint64 has no
                       // positive counterpart to negate into.
                       return DiagnosticMessage::make(Public(-42), " ", Public(std::numeric_limits<quint64>::max()), " ",
                                                      Public(std::numeric_limits<qint64>::min()), " ", Public(short(-7)))
                           .text();
                   },
                   []() -> QString { return QStringLiteral("-42 18446744073709551615 -9223372036854775808 -7"); }},
        RenderCase{"uuidLowerCaseWithHyphens", []() -> QString { return DiagnosticMessage::make(Public(fixedUuid)).text(); },
                   []() -> QString { return QStringLiteral("3f2a9c1b-0000-4abc-8def-0123456789ab"); }},
        RenderCase{"literalLineBreakKept",
                   []() -> QString { return DiagnosticMessage::make("a\nb=", Public(QStringLiteral("c\nd"))).text(); },
                   []() -> QString { return QStringLiteral("a\nb=c d"); }},
        RenderCase{"utf8Literals",
                   []() -> QString {
                       // The literal's bytes C3 A9 are read as UTF-8 and give one é. The tab in
                       // the second part becomes a blank because Public marks it as a value,
                       // although it is written as a literal too.
                       return DiagnosticMessage::make("caf\xC3\xA9 ", Public("x\ty"), Public(std::string_view("z"))).text();
                   },
                   []() -> QString { return QStringLiteral("caf\u00e9 x yz"); }},
        RenderCase{"fileErrorWithoutDescription",
                   []() -> QString {
                       // With false as the second argument the description "Disk full." is left
                       // out, and only type, domain and code remain. ENOSPC is 28 on Linux.
                       return DiagnosticMessage::make(ErrorValue(FileError(QStringLiteral("Disk full."), ENOSPC), false)).text();
                   },
                   []() -> QString { return QStringLiteral("vellora::FileError(posix:28)"); }},
        RenderCase{"productErrorWithDescription",
                   []() -> QString {
                       // With true the description follows after a blank, cleaned like a public
                       // value, so its line break turns into a blank.
                       return DiagnosticMessage::make(
                                  ErrorValue(ProductFailure(QStringLiteral("Could not save.\nTry again.")), true))
                           .text();
                   },
                   []() -> QString {
                       // The type name appears twice because it also serves as the domain, with
                       // code 0, for an error that brings no code of its own. The runtime_error
                       // row follows the same pattern.
                       return QStringLiteral(
                           "vellora::(anonymous namespace)::ProductFailure(vellora::(anonymous namespace)::ProductFailure:0) "
                           "Could not save. Try again.");
                   }},
        RenderCase{"systemErrorKeepsItsDomain",
                   []() -> QString {
                       // A system_error carries its own category, so the domain is "generic" and
                       // not the type name. The code 110 is the Linux value of ETIMEDOUT.
                       return DiagnosticMessage::make(
                                  ErrorValue(std::system_error(std::make_error_code(std::errc::timed_out)), false))
                           .text();
                   },
                   []() -> QString { return QStringLiteral("std::system_error(generic:110)"); }},
        RenderCase{"standardErrorDescribedByWhat",
                   []() -> QString { return DiagnosticMessage::make(ErrorValue(std::runtime_error("bad\tthing"), true)).text(); },
                   []() -> QString { return QStringLiteral("std::runtime_error(std::runtime_error:0) bad thing"); }}),
    test::caseName);

TEST(DiagnosticMessage, sameTextHashesAlikeInEveryMessage) {
    const QString email = QStringLiteral("someone@example.com");
    const QString first = DiagnosticMessage::make("a=", Hashed(email)).text();
    const QString second = DiagnosticMessage::make("b=", Hashed(email)).text();
    // mid(2) takes off "a=" and "b=", which leaves just the marks. They must be equal, so that a
    // reader can follow one value through several lines without seeing it.
    EXPECT_EQ(first.mid(2), second.mid(2));
    EXPECT_EQ(first.mid(2), hashMark(email.toUtf8()));
}

TEST(DiagnosticMessage, plainLiteralIsTakenAsWritten) {
    // A bare literal converts to a message directly and isn't cleaned, so its tab stays.
    const DiagnosticMessage message = "Terminating normally\t(ok)";
    EXPECT_EQ(message.text(), QStringLiteral("Terminating normally\t(ok)"));
}

TEST(DiagnosticCategory, rawValuesRoundTripInDeclarationOrder) {
    // The order has to match allCases, because the loop pairs the two by index. A new category
    // needs its raw name at the same position here.
    const char* expected[] = {"capture", "talk-audio", "vad",     "speech",  "talk", "organizer",
                              "cloud",   "auth",       "storage", "updates", "app",  "cloud-talk"};
    // This check is fatal, because with unequal sizes the loop could read past the end of
    // allCases.
    ASSERT_EQ(diagnostic_category::allCases.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(rawValue(diagnostic_category::allCases[i]), expected[i]);
        EXPECT_EQ(categoryFromRawValue(QString::fromLatin1(expected[i])), diagnostic_category::allCases[i]);
    }
    // Only the raw name with its hyphen is known. The enumerator's spelling gives no value instead
    // of a fallback category.
    EXPECT_FALSE(categoryFromRawValue(QStringLiteral("talkAudio")).has_value());
}

} // namespace
} // namespace vellora
