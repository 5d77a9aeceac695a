/*
 * Checks the plain values behind the setup guide and Settings: how byte counts read as text,
 * whether a model download fits the machine, where free disk space is measured and what stored
 * settings mean. No window is loaded; tables of named cases call the functions directly. The
 * free-space walk supplies the number that the download verdict judges, and a reading that fails
 * is absent, which the verdict lets pass. Tests that need files or settings make their own
 * temporary folder, so they can run in any order.
 */
#include "TestCases.h"
#include "TestSupport.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Presenters/Onboarding/SystemRequirements.h"
#include "VelloraProduct/Models/Recording/VLBytes.h"
#include "VelloraProduct/Presenters/Window/OnboardingStore.h"
#include "VelloraProduct/Presenters/Window/Sidebar.h"
#include "VelloraProduct/Presenters/Settings/AppAppearance.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <limits>
#include <sys/statvfs.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// ---- Sizes and memory -----------------------------------------------------------

struct SizeCase : NamedCase {
    // Signed, so that the table can hold a negative count and the lowest value of the type, whose
    // negation would overflow.
    std::int64_t bytes;
    const char* text;
};

class SizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, IsWrittenInDecimalUnits) { EXPECT_EQ(VLBytes::size(GetParam().bytes), QString::fromUtf8(GetParam().text)); }

// The unit and the number of decimals follow from the bytes before rounding: 999'999'999 is still
// under a gigabyte and reads "1000 MB", 9'999'999'999 is still under ten and reads "10.00 GB", and
// 99'960'000'000 keeps its one decimal as "100.0 GB". From a hundred gigabytes on there are no
// decimals, and gigabytes stay the largest unit. Anything under one megabyte, zero and negative
// counts included, reads "1 MB".
INSTANTIATE_TEST_SUITE_P(
    Table, SizeText,
    ::testing::Values(
        SizeCase{{"zero"}, 0, "1 MB"}, SizeCase{{"negative"}, -5, "1 MB"},
        SizeCase{{"lowest"}, std::numeric_limits<std::int64_t>::min(), "1 MB"}, SizeCase{{"belowOneMegabyte"}, 750'000, "1 MB"},
        SizeCase{{"megabytes"}, 142'000'000, "142 MB"}, SizeCase{{"justBelowAGigabyte"}, 999'999'999, "1000 MB"},
        SizeCase{{"oneGigabyte"}, 1'000'000'000, "1.00 GB"}, SizeCase{{"twoDecimals"}, 1'624'000'000, "1.62 GB"},
        SizeCase{{"justBelowTen"}, 9'999'999'999, "10.00 GB"}, SizeCase{{"ten"}, 10'000'000'000, "10.0 GB"},
        SizeCase{{"oneDecimal"}, 15'400'000'000, "15.4 GB"}, SizeCase{{"justBelowHundred"}, 99'960'000'000, "100.0 GB"},
        SizeCase{{"noDecimals"}, 123'456'789'012, "123 GB"}, SizeCase{{"terabyteAndAHalf"}, 1'500'000'000'000, "1500 GB"},
        SizeCase{{"fastModel"}, 77'691'713, "78 MB"}, SizeCase{{"fastModelTripled"}, 233'075'139, "233 MB"}),
    caseName);

struct MemoryCase : NamedCase {
    std::uint64_t bytes;
    const char* text;
};

class MemoryText : public ::testing::TestWithParam<MemoryCase> {};

// Memory is divided by 1024 three times, unlike the decimal sizes above, so 18'000'000'000 bytes
// are 16.76 units and read "17 GB".
TEST_P(MemoryText, IsWrittenInBinaryGigabytesRoundedHalfAway) {
    EXPECT_EQ(VLBytes::memory(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// Two and a half is a telling case: rounding half to even would give 2, where 3 is expected. One
// half must likewise become 1 and not 0.
INSTANTIATE_TEST_SUITE_P(Table, MemoryText,
                         ::testing::Values(MemoryCase{{"eight"}, 8'589'934'592, "8 GB"},
                                           MemoryCase{{"sixteen"}, 17'179'869'184, "16 GB"},
                                           MemoryCase{{"decimalEighteen"}, 18'000'000'000, "17 GB"},
                                           MemoryCase{{"oneAndAHalf"}, 1'610'612'736, "2 GB"},
                                           MemoryCase{{"twoAndAHalf"}, 2'684'354'560, "3 GB"},
                                           MemoryCase{{"half"}, 536'870'912, "1 GB"}),
                         caseName);

// ---- The download verdict ------------------------------------------------------------

SystemCapabilities machine(std::optional<std::int64_t> free, bool supported = true) { return {16ull << 30, supported, free, 6}; }

struct VerdictCase : NamedCase {
    std::int64_t download;
    // The machine is made up by machine(), so the verdict does not depend on the computer that
    // runs the test.
    SystemCapabilities mac;
    // The whole evaluation is compared: the download, the space it needs, the hardware finding and
    // the disk finding.
    SystemRequirements::Evaluation expected;
    // Kept beside the expected evaluation because canDownload() is worked out from it, and
    // comparing the evaluations alone would not test that step.
    bool canDownload;
};

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, JudgesHardwareAndDisk) {
    const auto evaluation = SystemRequirements::evaluate(GetParam().download, GetParam().mac);
    EXPECT_EQ(evaluation, GetParam().expected);
    EXPECT_EQ(evaluation.canDownload(), GetParam().canDownload);
}

using Disk = SystemRequirements::Disk;
using Hardware = SystemRequirements::Hardware;
// Three times this is 233'075'139, the space that the table expects a download of this size to
// need.
constexpr std::int64_t fast = 77'691'713;
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
// The sentence is taken from the code under test, so the table checks that it is passed on and not
// how it is worded.
const Hardware intel{Hardware::Kind::unsupported, SystemRequirements::intelSentence()};

// The space needed is three times the download, and having exactly that much is enough. In the
// last case three times the download is two more than the type can hold, so the need stops at the
// largest value, and a disk with that much free still counts as enough. Unknown space leaves the
// disk finding at its default and does not block, while unsupported hardware blocks whatever the
// disk says.
INSTANTIATE_TEST_SUITE_P(
    Table, Verdict,
    ::testing::Values(VerdictCase{{"exactlyThreeTimesIsEnough"},
                                  fast,
                                  machine(233'075'139),
                                  {fast, 233'075'139, {}, {Disk::Kind::enough, 233'075'139}},
                                  true},
                      VerdictCase{{"oneByteLessIsShort"},
                                  fast,
                                  machine(233'075'138),
                                  {fast, 233'075'139, {}, {Disk::Kind::shortOf, 233'075'138}},
                                  false},
                      VerdictCase{{"unknownSpaceDoesNotBlock"}, fast, machine(std::nullopt), {fast, 233'075'139, {}, {}}, true},
                      VerdictCase{{"intelIsUnsupportedAndDiskStillJudged"},
                                  fast,
                                  machine(500'000'000'000, false),
                                  {fast, 233'075'139, intel, {Disk::Kind::enough, 500'000'000'000}},
                                  false},
                      VerdictCase{{"zeroBytesNeedNothing"}, 0, machine(0), {0, 0, {}, {Disk::Kind::enough, 0}}, true},
                      VerdictCase{{"hugeDownloadSaturates"},
                                  largest / 3 + 1,
                                  machine(largest),
                                  {largest / 3 + 1, largest, {}, {Disk::Kind::enough, largest}},
                                  true}),
    caseName);

// One byte of memory and system version 1 must give the same evaluation as the usual made-up
// machine with the same free space. A limit on either value would make the two differ.
TEST(Verdict, MemoryAndVersionTakeNoPart) {
    SystemCapabilities small = machine(1'000'000'000);
    small.physicalMemory = 1;
    small.osMajorVersion = 1;
    EXPECT_EQ(SystemRequirements::evaluate(fast, small), SystemRequirements::evaluate(fast, machine(1'000'000'000)));
}

TEST(WritingAssistant, IsUnavailableOnThisSystem) {
    EXPECT_FALSE(SystemRequirements::writingAssistantSupported());
    EXPECT_EQ(SystemRequirements::writingAssistantRequirement(), u"Writing Assistant is not available on this system."_s);
}

// ---- The free-space walk over real folders ---------------------------------------------

std::int64_t freeBytesOf(const QString& path) {
    // The word struct is needed here, because the system header gives a function the same name.
    struct statvfs volume {};
    // EXPECT and not ASSERT, since a failed ASSERT returns without a value and this helper has to
    // return one.
    EXPECT_EQ(::statvfs(QFile::encodeName(path).constData(), &volume), 0);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Multiplying by
    // another block size would give a wrong number where the two differ.
    return static_cast<std::int64_t>(volume.f_bavail * volume.f_frsize);
}

TEST(FreeSpace, WalksUpToTheNearestExistingFolder) {
    TempFolder folder;
    const QString store = folder.file(u"Data/Local"_s);
    ASSERT_TRUE(QDir().mkpath(store));
    const QString models = folder.file(u"Data/Models"_s);
    // Data/Models was not created, so the walk goes up one step to Data, which exists as the
    // parent of Data/Local.
    EXPECT_EQ(SystemCapabilities::nearestExisting(models), folder.file(u"Data"_s));
    // The dots are resolved in the text before the disk is asked: the path becomes Data/Local/x,
    // and its nearest existing folder is Data/Local. Models and Speech do not exist, so asking the
    // disk to follow the dots would fail.
    EXPECT_EQ(SystemCapabilities::nearestExisting(folder.file(u"Data/Models/Speech/../../Local/./x"_s)), store);
    // A dangling link is something, and is measured where it stands.
    ASSERT_TRUE(QFile::link(folder.file(u"nowhere"_s), folder.file(u"Data/link"_s)));
    // A check that follows links would find nothing at the link and go on up to Data, so this
    // holds the walk to looking at the link itself.
    EXPECT_EQ(SystemCapabilities::nearestExisting(folder.file(u"Data/link/Models"_s)), folder.file(u"Data/link"_s));

    // Given the folder that does not exist yet, as before a first download, the reading must still
    // be there.
    const SystemCapabilities capabilities = SystemCapabilities::current(models);
    ASSERT_TRUE(capabilities.availableDiskBytes.has_value());
    // The volume is shared with other work: the two readings are close, not equal.
    EXPECT_NEAR(static_cast<double>(*capabilities.availableDiskBytes), static_cast<double>(freeBytesOf(folder.path())),
                512.0 * 1024 * 1024);
    // Expected without any condition on the processor that runs the test.
    EXPECT_TRUE(capabilities.isAppleSilicon);
    EXPECT_GT(capabilities.physicalMemory, 0u);
    EXPECT_GT(capabilities.osMajorVersion, 0);
}

TEST(FreeSpace, APathWithNothingOnItMeasuresTheRoot) {
    // The walk ends at the root, which exists, so an absolute path has an answer even when none of
    // its own folders do.
    EXPECT_EQ(SystemCapabilities::nearestExisting(u"/vellora-nothing-here/a/b"_s), u"/"_s);
    EXPECT_TRUE(SystemCapabilities::current(u"/vellora-nothing-here/a/b"_s).availableDiskBytes.has_value());
}

// availableBytes() does not walk: a missing path is a failed query. current() has a value for a
// path under the same missing folder because it goes to an existing one first.
TEST(FreeSpace, AFailedQueryIsAbsent) { EXPECT_EQ(SystemCapabilities::availableBytes(u"/vellora-nothing-here"_s), std::nullopt); }

// ---- Stored settings ------------------------------------------------------------------

struct StoredCase : NamedCase {
    QVariant value; // invalid: nothing stored
    bool complete;
};

class GuideCompletion : public ::testing::TestWithParam<StoredCase> {};

// Follows one store through its life: the value found, then reset, then marked complete.
TEST_P(GuideCompletion, CountsFromVersionOne) {
    TempFolder folder;
    auto defaults = UserDefaults::atPath(folder.file(u"defaults.json"_s));
    OnboardingStore store(u"com.dunmere.vellora"_s, *defaults);
    EXPECT_EQ(store.key(), u"com.dunmere.vellora.onboarding.completedVersion"_s);
    // An invalid value stands for a key that was never written, which is a different case from a
    // stored zero.
    if (GetParam().value.isValid()) defaults->setValue(store.key(), GetParam().value);
    EXPECT_EQ(store.isComplete(), GetParam().complete);
    store.reset();
    EXPECT_FALSE(store.isComplete());
    // Reset removes the key and does not write a zero in its place.
    EXPECT_FALSE(defaults->contains(store.key()));
    store.markComplete();
    EXPECT_EQ(defaults->value(store.key()), QVariant(qlonglong(1)));
    // Checked apart from the value, because QVariant compares numbers across types and an int of 1
    // would pass the line above.
    EXPECT_EQ(defaults->value(store.key()).typeId(), QMetaType::LongLong);
    EXPECT_TRUE(store.isComplete());
}

// Any whole number from 1 up counts, so a guide completed at version 7 stays complete. The text
// "1" does not count, although it could be converted to the number.
INSTANTIATE_TEST_SUITE_P(Table, GuideCompletion,
                         ::testing::Values(StoredCase{{"missing"}, QVariant(), false},
                                           StoredCase{{"zero"}, QVariant(qlonglong(0)), false},
                                           StoredCase{{"one"}, QVariant(qlonglong(1)), true},
                                           StoredCase{{"later"}, QVariant(qlonglong(7)), true},
                                           StoredCase{{"text"}, QVariant(u"1"_s), false}),
                         caseName);

struct AppearanceCase : NamedCase {
    QVariant value;
    AppAppearance::Choice choice;
};

class StoredAppearance : public ::testing::TestWithParam<AppearanceCase> {};

// The stored word is matched exactly, letter case included. Everything else, from a missing key to
// a number, falls back to following the system.
TEST_P(StoredAppearance, OnlyLightAndDarkChooseTheirCase) {
    TempFolder folder;
    auto defaults = UserDefaults::atPath(folder.file(u"defaults.json"_s));
    if (GetParam().value.isValid()) defaults->setValue(u"com.dunmere.vellora.appearance"_s, GetParam().value);
    EXPECT_EQ(AppAppearance::stored(u"com.dunmere.vellora"_s, *defaults).choice(), GetParam().choice);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredAppearance,
                         ::testing::Values(AppearanceCase{{"missing"}, QVariant(), AppAppearance::Choice::system},
                                           AppearanceCase{{"system"}, QVariant(u"system"_s), AppAppearance::Choice::system},
                                           AppearanceCase{{"light"}, QVariant(u"light"_s), AppAppearance::Choice::light},
                                           AppearanceCase{{"dark"}, QVariant(u"dark"_s), AppAppearance::Choice::dark},
                                           AppearanceCase{{"capitalised"}, QVariant(u"Dark"_s), AppAppearance::Choice::system},
                                           AppearanceCase{{"auto"}, QVariant(u"auto"_s), AppAppearance::Choice::system},
                                           AppearanceCase{{"number"}, QVariant(qlonglong(2)), AppAppearance::Choice::system}),
                         caseName);

TEST(SettingsPanes, EachLibraryOffersItsOwnInOrder) {
    using P = SettingsPane;
    // The argument says whether the library is the local one. Both lists are compared in order,
    // since a vector's comparison takes order into account.
    EXPECT_EQ(Sidebar::availablePanes(true), (std::vector{P::general, P::audio, P::models, P::instructions, P::account}));
    EXPECT_EQ(Sidebar::availablePanes(false), (std::vector{P::general, P::talk, P::usage, P::account}));
    // A pane the library does not offer shows its first.
    EXPECT_EQ(Sidebar::currentPane(P::models, false), P::general);
    EXPECT_EQ(Sidebar::paneTitle(P::instructions), u"Agent Instructions"_s);
    // The key is not the title: a capital letter is enough for no match, and the answer is then
    // absent and not a default pane.
    EXPECT_EQ(Sidebar::paneFromKey(u"Models"_s), std::nullopt);
}

} // namespace
