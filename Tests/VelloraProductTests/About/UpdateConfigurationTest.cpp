/*
 * Builds update configurations from a bundle identifier and a map of build values, and checks that
 * a strict production build is accepted while departures from it are refused. Each table row
 * starts from a fresh production map, applies its change and constructs the configuration from the
 * result. The final test does the same with the values compiled into the running build, which must
 * be refused.
 */
#include "VelloraPlatform/BuildInformation.h"
#include "VelloraProduct/Models/Updates/ProductUpdateError.h"
#include "VelloraProduct/Models/Updates/ProductUpdateSafety.h"
#include "Support/TestCases.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

namespace info = build::info;
// The closing = is Base64 padding; keyWithoutPadding cuts it off and must be refused, although the
// remaining characters are unchanged.
const QString key = QStringLiteral("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");

// Returns a new map per call, so a row's change cannot leak into another. The switches are real
// booleans, and updaterRequiredAsText shows that the text "true" does not replace one.
QVariantMap production() {
    return {{info::flavor, QStringLiteral("production")},
            {info::updaterRequired, true},
            {info::updateRequireSignedFeed, true},
            {info::updateVerifyBeforeExtraction, true},
            {info::updateFeedURL, QStringLiteral("https://vellora.app/updates/linux/feed.json")},
            {info::updatePublicEDKey, key}};
}

struct Case : test::NamedCase {
    std::optional<QString> bundleID;
    // Edits the production map in place; an empty function leaves it as it is.
    std::function<void(QVariantMap&)> change;
    bool passes;
};

class UpdateConfiguration : public testing::TestWithParam<Case> {};

TEST_P(UpdateConfiguration, PassesOnlyAStrictProductionBuild) {
    auto dictionary = production();
    if (GetParam().change) GetParam().change(dictionary);
    // Reads the map by reference, after the change was applied. The accepting branch calls it
    // twice to show that equal input gives equal configurations.
    const auto make = [&] { return ProductUpdateConfiguration(GetParam().bundleID, dictionary); };
    if (GetParam().passes) {
        const auto configuration = make();
        EXPECT_EQ(configuration.publicKey(), dictionary.value(info::updatePublicEDKey).toString());
        EXPECT_EQ(configuration.feedURL().toString(), dictionary.value(info::updateFeedURL).toString());
        EXPECT_EQ(configuration, make());
    } else {
        // The sentence is the same whatever was wrong, so this check cannot tell which value was
        // refused. Rows that change a single value make that clear.
        EXPECT_EQ(test::errorOf<ProductUpdateError>(make), QStringLiteral("Updates are unavailable in this build."));
    }
}

const std::optional<QString> production_id = QStringLiteral("com.dunmere.vellora");
// Captures by copy, because the function runs long after the arguments of this call are gone.
auto set(const QString& name, QVariant value) {
    return [=](QVariantMap& d) { d.insert(name, value); };
}
// A missing switch is a case of its own, apart from false: it must not be taken for a permissive
// default.
auto drop(const QString& name) {
    return [=](QVariantMap& d) { d.remove(name); };
}
auto feed(const char* url) { return set(info::updateFeedURL, QString::fromLatin1(url)); }
auto keyText(const QString& text) { return set(info::updatePublicEDKey, text); }
// 31, 32 and 33 bytes all encode to 44 characters, as each needs 11 groups of four. The length of
// the text therefore cannot reveal a wrong key size; the decoded bytes have to be counted.
QString keyOfBytes(int n) { return QString::fromLatin1(QByteArray(n, '\x5a').toBase64()); }

// bareQuestionMark has an empty query that is still present, which differs from having none.
// feedNotText and keyNotText hold a number and a byte array, so the type of the stored value
// matters as well as its content.
INSTANTIATE_TEST_SUITE_P(
    Dictionaries, UpdateConfiguration,
    testing::Values(Case{{"strictProduction"}, production_id, {}, true},
                    Case{{"developmentIdentifier"}, QStringLiteral("com.dunmere.vellora.dev"), {}, false},
                    Case{{"noIdentifier"}, std::nullopt, {}, false},
                    Case{{"emptyList"}, production_id, [](QVariantMap& d) { d.clear(); }, false},
                    Case{{"capitalisedFlavor"}, production_id, set(info::flavor, QStringLiteral("Production")), false},
                    Case{{"developmentFlavor"}, production_id, set(info::flavor, QStringLiteral("development")), false},
                    Case{{"updaterNotRequired"}, production_id, set(info::updaterRequired, false), false},
                    Case{{"updaterRequiredMissing"}, production_id, drop(info::updaterRequired), false},
                    Case{{"updaterRequiredAsText"}, production_id, set(info::updaterRequired, QStringLiteral("true")), false},
                    Case{{"signedFeedOff"}, production_id, set(info::updateRequireSignedFeed, false), false},
                    Case{{"signedFeedMissing"}, production_id, drop(info::updateRequireSignedFeed), false},
                    Case{{"verifyBeforeExtractionOff"}, production_id, set(info::updateVerifyBeforeExtraction, false), false},
                    Case{{"verifyBeforeExtractionMissing"}, production_id, drop(info::updateVerifyBeforeExtraction), false},
                    Case{{"plainHttp"}, production_id, feed("http://vellora.app/feed.json"), false},
                    Case{{"noHost"}, production_id, feed("https:///feed.json"), false},
                    Case{{"userName"}, production_id, feed("https://me@vellora.app/feed.json"), false},
                    Case{{"password"}, production_id, feed("https://me:pw@vellora.app/feed.json"), false},
                    Case{{"query"}, production_id, feed("https://vellora.app/feed.json?x=1"), false},
                    Case{{"bareQuestionMark"}, production_id, feed("https://vellora.app/feed.json?"), false},
                    Case{{"fragment"}, production_id, feed("https://vellora.app/feed.json#top"), false},
                    Case{{"feedNotText"}, production_id, set(info::updateFeedURL, 5), false},
                    Case{{"feedUnparsable"}, production_id, feed("https://vel lora.app/%zz"), false},
                    Case{{"keyWithLineBreak"}, production_id, keyText(key + QLatin1Char('\n')), false},
                    Case{{"keyWithoutPadding"}, production_id, keyText(key.chopped(1)), false},
                    Case{{"key31Bytes"}, production_id, keyText(keyOfBytes(31)), false},
                    Case{{"key33Bytes"}, production_id, keyText(keyOfBytes(33)), false},
                    Case{{"keyEmpty"}, production_id, keyText(QString()), false},
                    Case{{"keyNotText"}, production_id, set(info::updatePublicEDKey, QByteArray(32, 'a')), false}),
    test::caseName);

TEST(UpdateConfiguration, ThisSourceBuildHasNoUpdates) {
    // No key was configured for this build.
    EXPECT_THROW(ProductUpdateConfiguration(build::bundleIdentifierText(), build::information()), ProductUpdateError);
    EXPECT_EQ(build::information().value(info::updateFeedURL).toString(),
              QStringLiteral("https://vellora.app/updates/linux/feed.json"));
    // The type is checked because a switch stored as text would be refused even in a production
    // build.
    EXPECT_EQ(build::information().value(info::updateRequireSignedFeed).typeId(), QMetaType::Bool);
}

} // namespace
} // namespace vellora
