/*
 * Checks that licence notices are accepted when a JSON manifest describes them exactly and are
 * otherwise refused with a particular failure. Table rows hand byte arrays straight to validate,
 * which throws, while the file tests go through load, which returns either the document or the
 * failure. The helpers build a manifest that fits the given notices, so a row can spoil one value
 * and leave the rest right. The last test runs load on the notices installed with the build and
 * compares their text with the packaging list.
 */
#include "VelloraProduct/Presenters/About/AcknowledgementsDocument.h"
#include "VelloraSupport/Sha256.h"
#include "Support/TestCases.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vellora {
namespace {

using Failure = AcknowledgementsDocument::Failure;
// The curly quotes take three bytes each in UTF-8, so a size counted in characters would not match
// notices_bytes. The text has a single capital A, which lets oneByteChanged alter one byte and
// keep the length.
const QByteArray notices = "Library A\nMIT licence, “quoted”.\n";

QByteArray digestOf(const QByteArray& bytes) {
    Sha256 digest;
    digest.add(bytes);
    return digest.peekHex().toLatin1();
}

// Arguments are pasted in as raw JSON, so a text value must bring its own quotes; a bare 1 becomes
// a number. An empty sha or size is worked out from body. The extra key "other" is in the accepted
// manifests too, so an unknown key must not lead to a refusal.
QByteArray manifest(QByteArray schema = "1", QByteArray updated = "\"2025-01-31\"", QByteArray sha = {}, QByteArray size = {},
                    const QByteArray& body = notices) {
    if (sha.isEmpty()) sha = '"' + digestOf(body) + '"';
    if (size.isEmpty()) size = QByteArray::number(body.size());
    return "{\"schema_version\":" + schema + ",\"updated\":" + updated + ",\"notices_sha256\":" + sha
           + ",\"notices_bytes\":" + size + ",\"other\":[1]}";
}

struct Case : test::NamedCase {
    QByteArray notices;
    QByteArray manifest;
    // Empty means that the pair must be accepted.
    std::optional<Failure> failure;
};

// The schemaBeforeDate row is wrong twice, with version 2 and month 13, and expects
// unsupportedSchema, which pins the order of the checks. Versions 1.0 and 1e0 equal 1 as numbers
// but must still be refused, so the spelling in the JSON counts.
class AcknowledgementsValidation : public testing::TestWithParam<Case> {};

TEST_P(AcknowledgementsValidation, AcceptsOnlyNoticesThatMatchTheirManifest) {
    if (!GetParam().failure) {
        const auto document = AcknowledgementsDocument::validate(GetParam().notices, GetParam().manifest);
        EXPECT_EQ(document.text.toUtf8(), GetParam().notices);
        EXPECT_EQ(document.sha256.toLatin1(), digestOf(GetParam().notices));
        EXPECT_EQ(document.byteCount, GetParam().notices.size());
        return;
    }
    // A different Failure breaks the comparison below, and an exception of another type escapes
    // this catch; both fail the test.
    try {
        AcknowledgementsDocument::validate(GetParam().notices, GetParam().manifest);
        ADD_FAILURE() << "accepted";
    } catch (const Failure failure) {
        EXPECT_EQ(failure, *GetParam().failure);
    }
}

// Digest and size still fit the notices, so a refusal comes from the date alone. The year 2000 has
// a leap day because 400 divides it; 1900 has none, since 100 divides it and 400 does not.
QByteArray date(const char* text) { return manifest("1", '"' + QByteArray(text) + '"'); }
// The byte 0xff never occurs in well-formed UTF-8. The manifest of its row is computed from these
// same bytes, so digest and size agree and only the encoding is left to refuse.
const QByteArray badByte = QByteArray("ok \xff ok\n");

INSTANTIATE_TEST_SUITE_P(
    Manifests, AcknowledgementsValidation,
    testing::Values(
        Case{{"wellFormed"}, notices, manifest(), std::nullopt}, Case{{"leapDay2024"}, notices, date("2024-02-29"), std::nullopt},
        Case{{"leapDay2000"}, notices, date("2000-02-29"), std::nullopt},
        Case{{"schemaBeforeDate"}, notices, manifest("2", "\"2024-13-01\""), Failure::unsupportedSchema},
        Case{{"schemaAsText"}, notices, manifest("\"1\""), Failure::invalidManifest},
        Case{{"schemaAsFraction"}, notices, manifest("1.0"), Failure::invalidManifest},
        Case{{"schemaAsExponent"}, notices, manifest("1e0"), Failure::invalidManifest},
        Case{{"schemaNull"}, notices, manifest("null"), Failure::invalidManifest},
        Case{{"noBytes"},
             notices,
             "{\"schema_version\":1,\"updated\":\"2025-01-31\",\"notices_sha256\":\"" + digestOf(notices) + "\"}",
             Failure::invalidManifest},
        Case{{"notJson"}, notices, "{", Failure::invalidManifest}, Case{{"notAnObject"}, notices, "[]", Failure::invalidManifest},
        Case{{"noLeapDay2023"}, notices, date("2023-02-29"), Failure::invalidDate},
        Case{{"noLeapDay1900"}, notices, date("1900-02-29"), Failure::invalidDate},
        Case{{"april31"}, notices, date("2024-04-31"), Failure::invalidDate},
        Case{{"month0"}, notices, date("2024-00-10"), Failure::invalidDate},
        Case{{"day0"}, notices, date("2024-01-00"), Failure::invalidDate},
        Case{{"year0"}, notices, date("0000-01-01"), Failure::invalidDate},
        Case{{"shortMonth"}, notices, date("2024-1-05"), Failure::invalidDate},
        Case{{"slashes"}, notices, date("2024/01/05"), Failure::invalidDate},
        Case{{"leadingSpace"}, notices, date(" 2024-01-05"), Failure::invalidDate},
        Case{{"withTime"}, notices, date("2024-01-05T00:00"), Failure::invalidDate},
        Case{{"arabicIndicDigits"}, notices, date("٢٠٢٤-01-05"), Failure::invalidDate},
        Case{{"zeroBytes"}, QByteArray(), manifest("1", "\"2025-01-31\"", {}, "0", QByteArray()), Failure::invalidManifest},
        Case{{"upperCaseDigest"},
             notices,
             manifest("1", "\"2025-01-31\"", '"' + digestOf(notices).toUpper() + '"'),
             Failure::invalidManifest},
        Case{{"digest63"},
             notices,
             manifest("1", "\"2025-01-31\"", '"' + digestOf(notices).chopped(1) + '"'),
             Failure::invalidManifest},
        Case{{"oneByteMore"},
             notices,
             manifest("1", "\"2025-01-31\"", {}, QByteArray::number(notices.size() + 1)),
             Failure::integrityMismatch},
        Case{{"oneByteChanged"}, QByteArray(notices).replace('A', 'B'), manifest(), Failure::integrityMismatch},
        Case{{"illFormedUtf8"}, badByte, manifest("1", "\"2025-01-31\"", {}, {}, badByte), Failure::invalidUTF8}),
    test::caseName);

TEST(AcknowledgementsLoad, ReadsBothFilesAndRefusesMissingOnes) {
    QTemporaryDir folder;
    const QString noticesPath = folder.filePath(QStringLiteral("NOTICES.txt"));
    const QString manifestPath = folder.filePath(QStringLiteral("manifest.json"));
    QFile n(noticesPath), m(manifestPath);
    ASSERT_TRUE(n.open(QIODevice::WriteOnly) && m.open(QIODevice::WriteOnly));
    n.write(notices);
    m.write(manifest());
    // Closing flushes what QFile has buffered; load opens the paths itself and could otherwise
    // read empty files.
    n.close();
    m.close();
    const auto loaded = AcknowledgementsDocument::load(noticesPath, manifestPath);
    ASSERT_TRUE(std::holds_alternative<AcknowledgementsDocument>(loaded));
    EXPECT_EQ(std::get<AcknowledgementsDocument>(loaded).updated, QStringLiteral("2025-01-31"));
    // std::get throws if load returned a document, so an unexpected success fails these checks
    // too.
    EXPECT_EQ(std::get<Failure>(AcknowledgementsDocument::load(std::nullopt, manifestPath)), Failure::unavailableResources);
    EXPECT_EQ(std::get<Failure>(AcknowledgementsDocument::load(noticesPath, folder.filePath(QStringLiteral("none")))),
              Failure::unavailableResources);
    // A folder exists at its path but cannot be opened as a file, and must count as unavailable
    // just like a missing one.
    EXPECT_EQ(std::get<Failure>(AcknowledgementsDocument::load(folder.path(), manifestPath)), Failure::unavailableResources);
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

TEST(ShippedNotices, VerifyAndNameEveryListedLibraryWithItsLicence) {
    const QString folder = test::binaryPath(QStringLiteral("share/vellora/Licenses"));
    const auto loaded =
        AcknowledgementsDocument::load(folder + QStringLiteral("/NOTICES.txt"), folder + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(std::holds_alternative<AcknowledgementsDocument>(loaded));
    const auto& document = std::get<AcknowledgementsDocument>(loaded);
    QFile list(test::sourcePath(QStringLiteral("packaging/notices/libraries.txt")));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    int libraries = 0;
    for (const QString& line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'))) {
        // Blank lines include the empty piece that split yields after a final newline. The prefix
        // "# updated: " is 11 characters long, hence mid(11) for the date.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            if (line.startsWith(QStringLiteral("# updated: "))) {
                EXPECT_EQ(document.updated, line.mid(11).trimmed());
            }
            continue;
        }
        const auto fields = line.split(QLatin1Char('|'));
        // Stops the test here, because the indexes below would run past the end of a shorter line.
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        // For example, fields 0, 2 and 3 of "libx1|-|X Library|MIT|-" give "X Library (Debian
        // package libx1)", then "Licence: MIT" on the next line.
        const QString heading = fields[2].trimmed() + QStringLiteral(" (Debian package ") + fields[0].trimmed()
                                + QStringLiteral(")\nLicence: ") + fields[3].trimmed() + QLatin1Char('\n');
        EXPECT_TRUE(document.text.contains(heading)) << heading.toStdString();
        ++libraries;
    }
    // Without this, a list holding nothing but comments would pass with no library compared.
    EXPECT_GT(libraries, 0);
    EXPECT_TRUE(document.text.contains(QStringLiteral("BUILD AND TEST TOOLS (not shipped)")));
}

} // namespace
} // namespace vellora
