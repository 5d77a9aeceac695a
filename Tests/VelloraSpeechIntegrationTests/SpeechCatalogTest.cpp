/*
 * Checks the fixed rules around local speech models: which catalog records are valid, how errors
 * read and compare, how language names are normalised, and which download redirects and resume
 * headers are accepted. Catalog rows each alter one field of a valid sample record and pass it to
 * validation. The redirect and header tables feed single strings to the download policy and expect
 * a plain yes or no. The tests share no mutable state, so they can run in any order.
 */
#include "VelloraSpeechIntegration/LocalSpeechDownloadPolicy.h"
#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/LocalSpeechModelCatalog.h"
#include "VelloraSpeechIntegration/LocalSpeechRuntime.h"

#include <gtest/gtest.h>

using namespace vellora;
using Kind = LocalSpeechError::Kind;

namespace {

// The baseline for the catalog rows, valid as it stands: 2048 bytes lies within the size limits,
// the checksum has 64 lowercase hex digits, and the empty third field is the detail, which may be
// empty.
LocalSpeechModel sample() {
    return {QStringLiteral("x"),          QStringLiteral("X"), QString(), QStringLiteral("ggml-x.bin"), 2048,
            QString(64, QLatin1Char('a'))};
}

// Turns the validator's exception into a yes or no. It also checks kind and sentence on each
// refusal, so a list refused with the wrong error fails the test even where false was expected.
bool accepted(const QList<LocalSpeechModel>& list) {
    try {
        LocalSpeechModelCatalog::validate(list);
        return true;
    } catch (const LocalSpeechError& error) {
        EXPECT_EQ(error.kind(), Kind::invalidCatalog);
        EXPECT_EQ(error.description(), QStringLiteral("The local speech model catalog is invalid."));
        return false;
    }
}

} // namespace

TEST(SpeechCatalog, BuiltInCatalogIsValidAndPinned) {
    EXPECT_TRUE(accepted(LocalSpeechModelCatalog::models()));
    const auto& fast = LocalSpeechModelCatalog::fast();
    // The revision is part of the expected path, so moving the catalog to another revision must be
    // matched by a change here.
    EXPECT_EQ(fast.source().toString(),
              QStringLiteral(
                  "https://huggingface.co/ggerganov/whisper.cpp/resolve/5359861c739e955e79d9a303bcbc70fb988958b1/ggml-tiny.bin"));
    // The checksum leads the installed name, so two versions of a model with the same file name
    // get different names on disk.
    EXPECT_EQ(fast.installedName(), fast.sha256 + QStringLiteral("-ggml-tiny.bin"));
    EXPECT_EQ(
        LocalSpeechModelCatalog::sourceURL().toString(),
        QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/blob/5359861c739e955e79d9a303bcbc70fb988958b1/README.md"));
    EXPECT_EQ(LocalSpeechModelCatalog::defaultModel(), fast);
    EXPECT_EQ(LocalSpeechModelCatalog::model(QStringLiteral("base")), LocalSpeechModelCatalog::balanced());
    // Lookup is case-sensitive and answers an unknown id with nullopt instead of throwing.
    EXPECT_EQ(LocalSpeechModelCatalog::model(QStringLiteral("Tiny")), std::nullopt);
    EXPECT_EQ(LocalSpeechModelCatalog::model(QStringLiteral("small")), std::nullopt);
}

// The change edits a fresh sample in place, so rows cannot affect each other.
struct CatalogCase {
    const char* label;
    std::function<void(LocalSpeechModel&)> change;
    bool accepted;
};

// GoogleTest finds this by argument type and prints the label; without it the parameter would
// appear as raw bytes.
void PrintTo(const CatalogCase& c, std::ostream* os) { *os << c.label; }

class CatalogRules : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(CatalogRules, DecidesOneRecord) {
    LocalSpeechModel model = sample();
    GetParam().change(model);
    EXPECT_EQ(accepted({model}), GetParam().accepted) << GetParam().label;
}

// Both size limits are exclusive: 1024 and 1000000000 fail, 1025 and 999999999 pass. File names
// may have several parts joined by hyphens, but a further dot, an underscore, a capital or a path
// is refused, and nothing may follow ".bin". The checksum must be exactly 64 lowercase digits,
// hence the rows with 63 and 65.
INSTANTIATE_TEST_SUITE_P(
    Records, CatalogRules,
    ::testing::Values(
        CatalogCase{"1024 bytes", [](LocalSpeechModel& m) { m.bytes = 1024; }, false},
        CatalogCase{"1025 bytes", [](LocalSpeechModel& m) { m.bytes = 1025; }, true},
        CatalogCase{"999999999 bytes", [](LocalSpeechModel& m) { m.bytes = 999999999; }, true},
        CatalogCase{"1000000000 bytes", [](LocalSpeechModel& m) { m.bytes = 1000000000; }, false},
        CatalogCase{"upper-case checksum", [](LocalSpeechModel& m) { m.sha256 = QString(64, QLatin1Char('A')); }, false},
        CatalogCase{"63 digits", [](LocalSpeechModel& m) { m.sha256.chop(1); }, false},
        CatalogCase{"65 digits", [](LocalSpeechModel& m) { m.sha256 += QLatin1Char('a'); }, false},
        CatalogCase{"English-only", [](LocalSpeechModel& m) { m.fileName = QStringLiteral("ggml-tiny.en.bin"); }, false},
        CatalogCase{"hyphenated parts", [](LocalSpeechModel& m) { m.fileName = QStringLiteral("ggml-large-v3-turbo.bin"); },
                    true},
        CatalogCase{"after .bin", [](LocalSpeechModel& m) { m.fileName = QStringLiteral("ggml-tiny.bin.part"); }, false},
        CatalogCase{"underscore", [](LocalSpeechModel& m) { m.fileName = QStringLiteral("ggml-tiny_q5.bin"); }, false},
        CatalogCase{"upper case name", [](LocalSpeechModel& m) { m.fileName = QStringLiteral("ggml-Tiny.bin"); }, false},
        CatalogCase{"path in name", [](LocalSpeechModel& m) { m.fileName = QStringLiteral("../ggml-tiny.bin"); }, false},
        CatalogCase{"empty id", [](LocalSpeechModel& m) { m.id.clear(); }, false},
        CatalogCase{"empty name", [](LocalSpeechModel& m) { m.name.clear(); }, false},
        CatalogCase{"empty detail", [](LocalSpeechModel& m) { m.detail.clear(); }, true}));

// These refusals concern the list as a whole. Each record passes on its own, so the pairs fail
// only when compared with each other.
TEST(SpeechCatalog, RefusesEmptyAndDuplicateLists) {
    EXPECT_FALSE(accepted({}));
    LocalSpeechModel other = sample();
    other.fileName = QStringLiteral("ggml-y.bin");
    EXPECT_FALSE(accepted({sample(), other})); // same id
    other = sample();
    other.id = QStringLiteral("y");
    EXPECT_FALSE(accepted({sample(), other})); // same file name
}

TEST(SpeechErrors, SentencesAndEquality) {
    // The exit code is shown to the user as it is, negative values included.
    EXPECT_EQ(LocalSpeechError::helperFailed(-1).description(),
              QStringLiteral("Local transcription failed (exit -1). Your recording was kept; try again."));
    EXPECT_EQ(LocalSpeechError::helperFailed(139).description(),
              QStringLiteral("Local transcription failed (exit 139). Your recording was kept; try again."));
    const auto a = LocalSpeechError::unsafeFile(QStringLiteral("a"));
    const auto b = LocalSpeechError::unsafeFile(QStringLiteral("b"));
    // The detail is left out of the sentence but still counts for equality, so comparing
    // descriptions cannot tell these two errors apart.
    EXPECT_EQ(a.description(), b.description());
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == LocalSpeechError::unsafeFile(QStringLiteral("a")));
    EXPECT_EQ(
        LocalSpeechError(Kind::sandboxUnavailable).description(),
        QStringLiteral("The sandbox that keeps local transcription offline is unavailable, so transcription did not start."));
    EXPECT_EQ(LocalSpeechError::verificationFailed(QStringLiteral("x")).description(),
              QStringLiteral("The speech model is incomplete or damaged. Repair it in Settings \u203A Models."));
    EXPECT_EQ(LocalSpeechError(Kind::modelNotInstalled).description(),
              QStringLiteral("Download the speech model to transcribe on this computer. Your recording is kept."));
}

TEST(SpeechCatalog, LanguagesAndProgress) {
    // Size, first and last entry together catch a code dropped from or added to the list, and a
    // change at either end of its order.
    EXPECT_EQ(LocalSpeechLanguages::codes().size(), 99);
    EXPECT_EQ(LocalSpeechLanguages::codes().first(), QStringLiteral("en"));
    EXPECT_EQ(LocalSpeechLanguages::codes().last(), QStringLiteral("su"));
    // "auto" is not a language code, although normalizedLanguage accepts it as a request.
    EXPECT_FALSE(LocalSpeechLanguages::isSupported(QStringLiteral("auto")));
    EXPECT_TRUE(LocalSpeechLanguages::isSupported(QStringLiteral("haw")));
    EXPECT_DOUBLE_EQ((LocalSpeechDownloadProgress{0, 0}.fraction()), 0.0);
    // A total of zero is treated as one, so 5 of 0 gives 5 / 1 = 5.0 instead of a division by
    // zero. The fraction can therefore exceed 1, and a caller drawing a bar has to allow for that.
    EXPECT_DOUBLE_EQ((LocalSpeechDownloadProgress{5, 0}.fraction()), 5.0);
    EXPECT_DOUBLE_EQ((LocalSpeechDownloadProgress{5, 10}.fraction()), 0.5);
}

// Input is trimmed and lowercased, then cut at "-" or "_", and the first part that is not empty
// counts: "-haw-US" gives "haw".
TEST(SpeechCatalog, NormalisesLanguages) {
    EXPECT_EQ(LocalSpeechRuntime::normalizedLanguage(QStringLiteral(" \tAuto ")), QStringLiteral("auto"));
    EXPECT_EQ(LocalSpeechRuntime::normalizedLanguage(QStringLiteral("en_GB")), QStringLiteral("en"));
    EXPECT_EQ(LocalSpeechRuntime::normalizedLanguage(QStringLiteral("EN_us")), QStringLiteral("en"));
    EXPECT_EQ(LocalSpeechRuntime::normalizedLanguage(QStringLiteral("-haw-US")), QStringLiteral("haw"));
    // "auto" is valid only as the whole input: "auto-en" is refused rather than shortened. Full
    // names such as "english" are not mapped to a code.
    for (const char* refused : {"", "xx", "auto-en", "english"}) {
        try {
            LocalSpeechRuntime::normalizedLanguage(QString::fromLatin1(refused));
            ADD_FAILURE() << refused;
        } catch (const LocalSpeechError& error) {
            EXPECT_EQ(error.kind(), Kind::invalidLanguage) << refused;
        }
    }
}

struct RedirectCase {
    const char* address;
    bool allowed;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.address; }

class RedirectPolicy : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectPolicy, DecidesOneAddress) {
    EXPECT_EQ(LocalSpeechDownloadPolicy::allowsRedirect(QUrl(QString::fromLatin1(GetParam().address))), GetParam().allowed)
        << GetParam().address;
}

// Only https on the default port without user information passes; writing 443 out is the same as
// omitting it. Scheme and host ignore case. A host has to match at a dot, so a name that merely
// ends in the same letters, or continues after them, is refused. The bare short domain is refused
// too, although a host beneath it is allowed.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RedirectPolicy,
    ::testing::Values(RedirectCase{"https://huggingface.co/x", true}, RedirectCase{"HTTPS://HuggingFace.co/x", true},
                      RedirectCase{"https://cdn-lfs.huggingface.co/x", true},
                      RedirectCase{"https://cas-bridge.xethub.hf.co/x", true}, RedirectCase{"https://huggingface.co:443/x", true},
                      RedirectCase{"https://huggingface.co:8443/x", false}, RedirectCase{"http://huggingface.co/x", false},
                      RedirectCase{"https://user@huggingface.co/x", false},
                      RedirectCase{"https://user:pw@huggingface.co/x", false},
                      RedirectCase{"https://evilhuggingface.co/x", false},
                      RedirectCase{"https://huggingface.co.example.com/x", false}, RedirectCase{"https://hf.co/x", false},
                      RedirectCase{"https://example.com/x", false}, RedirectCase{"ftp://huggingface.co/x", false}));

// A null header stands for a response without one, which is different from an empty string.
struct RangeCase {
    const char* header; // nullptr: absent
    bool accepted;
};

// Tests for null first, because a null char pointer must not be streamed.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << (c.header ? c.header : "(absent)"); }

class ContentRangePolicy : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ContentRangePolicy, DecidesOneHeader) {
    const auto header = GetParam().header ? std::optional<QString>(QString::fromLatin1(GetParam().header)) : std::nullopt;
    // The download resumes at byte 1000 of 5000, so the last byte has to be 4999, as positions
    // count from zero.
    EXPECT_EQ(LocalSpeechDownloadPolicy::acceptsContentRange(header, 1000, 5000), GetParam().accepted)
        << (GetParam().header ? GetParam().header : "(absent)");
}

// All three numbers must agree with the request: a start of 999 or 1001, an end of 4998 or a total
// of 5001 is refused, and so is "*" in place of a number. The form is strict about the lowercase
// unit, the single space after it, inner spaces, trailing text and hex digits, but a plus sign
// before a number is tolerated.
INSTANTIATE_TEST_SUITE_P(Headers, ContentRangePolicy,
                         ::testing::Values(RangeCase{"bytes 1000-4999/5000", true}, RangeCase{"bytes +1000-+4999/+5000", true},
                                           RangeCase{nullptr, false}, RangeCase{"bytes 999-4999/5000", false},
                                           RangeCase{"bytes 1001-4999/5000", false}, RangeCase{"bytes 1000-4998/5000", false},
                                           RangeCase{"bytes 1000-4999/*", false}, RangeCase{"bytes */5000", false},
                                           RangeCase{"bytes 1000-4999/5001", false}, RangeCase{"bytes  1000-4999/5000", false},
                                           RangeCase{"Bytes 1000-4999/5000", false}, RangeCase{"bytes 1000-4999/5000/", false},
                                           RangeCase{"bytes 1000--4999/5000", false}, RangeCase{"bytes -4999/5000", false},
                                           RangeCase{"bytes 1000- 4999/5000", false}, RangeCase{"bytes 1000-4999 /5000", false},
                                           RangeCase{"bytes1000-4999/5000", false}, RangeCase{"bytes 0x3e8-4999/5000", false}));
