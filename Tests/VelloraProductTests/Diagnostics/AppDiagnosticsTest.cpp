/*
 * Checks what the diagnostics code writes about the app: where its folder lies, its launch line,
 * its voice and audio sections, and which exceptions count as the product's own wording. The plain
 * tests call AppDiagnostics directly. The start test reads the result back through a recording
 * sink that must be in place before start runs. The two parameterised suites pair an input with
 * its full expected answer, so a new reading or error type is covered by adding a case to a table.
 */
#include "RecordingLogSink.h"
#include "ScriptedPlatform.h"
#include "TestSupport.h"
#include "TestCases.h"

#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraPlatform/BrowserAuthenticationSession.h"
#include "VelloraPlatform/CallbackUrlServer.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/Diagnostics/AppDiagnostics.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Recording/ProductAuthored.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSupport/Error.h"

#include "NotesLib/CancelledError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

using namespace vellora;
using namespace vellora::test;

namespace {

// Names the folder that holds both the library and the diagnostics, so the path tests compare
// against it and the link test creates real folders under it.
const QString bundle = QStringLiteral("com.dunmere.vellora.dev");

TEST(AppDiagnostics, TheDiagnosticsFolderIsTheLibrarysSibling) {
    const QString diagnostics = AppDiagnostics::directory(bundle);
    EXPECT_EQ(QFileInfo(diagnostics).fileName(), QStringLiteral("Diagnostics"));
    EXPECT_EQ(QFileInfo(diagnostics).path(), QFileInfo(LocalNotesStore::directory(bundle)).path());
    EXPECT_EQ(QFileInfo(QFileInfo(diagnostics).path()).fileName(), bundle);
}

TEST(AppDiagnostics, TheLaunchLineLeavesAMissingValueEmpty) {
    // There is no commit entry, and the system name holds a line break. The line must still print
    // "commit=" with nothing after it, and "Debian\n12" must become "Debian 12" so that the launch
    // stays on one line. The labels os, model and memoryGB are shorter than the section's keys.
    const DiagnosticExport::Section environment{{QStringLiteral("version"), QStringLiteral("1.2")},
                                                {QStringLiteral("build"), QStringLiteral("7")},
                                                {QStringLiteral("flavor"), QStringLiteral("production")},
                                                {QStringLiteral("operatingSystem"), QStringLiteral("Debian\n12")},
                                                {QStringLiteral("hardwareModel"), QStringLiteral("x86_64")},
                                                {QStringLiteral("physicalMemoryGB"), QStringLiteral("16.0")}};
    EXPECT_EQ(AppDiagnostics::launchLine(environment).text(),
              QStringLiteral("Launch: version=1.2 build=7 commit= flavor=production os=Debian 12 model=x86_64 memoryGB=16.0"));
}

TEST(AppDiagnostics, ALogFolderThatIsALinkStopsTheFileLogAndTheReports) {
    ScopedRecordingSink log;
    TempFolder elsewhere;
    const QDir diagnostics(AppDiagnostics::directory(bundle));
    ASSERT_TRUE(QDir().mkpath(diagnostics.path()));
    // The link needs its parent folder to exist and its own name to be free: QFile::link does not
    // overwrite, so a Logs entry already there ends the test here.
    ASSERT_TRUE(QFile::link(elsewhere.path(), diagnostics.filePath(QStringLiteral("Logs"))));
    AppDiagnostics::start(bundle);
    const QStringList errors = log.sink->texts(DiagnosticCategory::app, DiagnosticLevel::error);
    // Only the start of the message is fixed; the reason after the colon may vary. On failure the
    // recorded errors are printed.
    ASSERT_FALSE(errors.filter(QStringLiteral("Local diagnostics could not start: ")).isEmpty())
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(diagnostics.filePath(QStringLiteral("MetricKit"))));
    // A file log that cannot start does not end the launch: these two lines must still reach the
    // other sink.
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::app, QStringLiteral("Launch: version=")));
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::app, QStringLiteral("Audio route (launch): ")));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing was written through the link";
}

// An aggregate filled by position: the name from NamedCase, then the state, then the whole
// expected map.
struct VoiceCase : vellora::test::NamedCase {
    AppDiagnostics::VoiceState state;
    std::map<QString, QString> expected;
};

class VoiceSection : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(VoiceSection, WritesEveryReadingAsText) {
    const DiagnosticExport::Section section = AppDiagnostics::voiceSection(GetParam().state);
    // Compares whole maps, so an extra key fails as surely as a missing one. This is what proves
    // that talkStartBlocker is left out when there is no blocker.
    EXPECT_EQ(section, GetParam().expected);
}

// Varies only the four readings the cases differ in. The return fills VoiceState by position, and
// several neighbours are strings, so a swapped pair would still compile. The three phases have
// different words so that a mix-up shows in the expected map.
AppDiagnostics::VoiceState state(bool isLocal, std::optional<bool> cloudVoice, QString availability,
                                 std::optional<QString> blocker) {
    return {isLocal,
            true,
            QStringLiteral("capturing"),
            QStringLiteral("listening"),
            QStringLiteral("live"),
            cloudVoice,
            QStringLiteral("en"),
            std::move(availability),
            std::move(blocker)};
}

// The expected map for a state without a blocker. Its fixed values must match the ones state()
// fills in.
std::map<QString, QString> eightKeys(QString library, QString cloudVoice, QString availability) {
    return {{QStringLiteral("library"), std::move(library)},
            {QStringLiteral("speechModelReady"), QStringLiteral("true")},
            {QStringLiteral("recordPhase"), QStringLiteral("capturing")},
            {QStringLiteral("talkPhase"), QStringLiteral("listening")},
            {QStringLiteral("cloudTalkPhase"), QStringLiteral("live")},
            {QStringLiteral("cloudVoiceEnabled"), std::move(cloudVoice)},
            {QStringLiteral("language"), QStringLiteral("en")},
            {QStringLiteral("talkAvailability"), std::move(availability)}};
}

// Adds the ninth key. emplace would keep an existing entry, but eightKeys never makes this one.
std::map<QString, QString> withBlocker(std::map<QString, QString> keys, QString blocker) {
    keys.emplace(QStringLiteral("talkStartBlocker"), std::move(blocker));
    return keys;
}

// A false isLocal reads "cloud" and a true one "local". An empty cloudVoice reads "unknown" rather
// than "false", as in stillChecking, which has nine keys because it also has a blocker.
INSTANTIATE_TEST_SUITE_P(
    States, VoiceSection,
    ::testing::Values(
        VoiceCase{"readyCloud", state(false, true, QStringLiteral("ready"), std::nullopt),
                  eightKeys(QStringLiteral("cloud"), QStringLiteral("true"), QStringLiteral("ready"))},
        VoiceCase{"stillChecking", state(false, std::nullopt, QStringLiteral("checking"), QStringLiteral("Checking Talk…")),
                  withBlocker(eightKeys(QStringLiteral("cloud"), QStringLiteral("unknown"), QStringLiteral("checking")),
                              QStringLiteral("Checking Talk…"))},
        VoiceCase{"notInThisApp", state(true, false, QStringLiteral("not-in-this-app"), QStringLiteral("Not here.")),
                  withBlocker(eightKeys(QStringLiteral("local"), QStringLiteral("false"), QStringLiteral("not-in-this-app")),
                              QStringLiteral("Not here."))}),
    vellora::test::caseName);

TEST(AppDiagnostics, TheSectionsOfAFreshModel) {
    RecordingUrlOpener browser;
    CallbackUrlServer callbacks(bundle);
    // The callback server and browser are declared before the factory and the model, so they are
    // destroyed after both.
    auto sessions = std::make_shared<DesktopBrowserAuthenticationSessionFactory>(callbacks, browser);
    const ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:9/api/v1/"), bundle, true);
    NotesModel model(configuration, std::make_shared<UserDefaults>(bundle), NotesPlatform{sessions, {}, {}, {}});

    const DiagnosticExport::Sections sections = AppDiagnostics::sections(model.voiceContext());
    ASSERT_EQ(sections.size(), 2u);
    const DiagnosticExport::Section& voice = sections.at(QStringLiteral("voice"));
    EXPECT_EQ(voice.at(QStringLiteral("library")), QStringLiteral("local"));
    EXPECT_EQ(voice.at(QStringLiteral("speechModelReady")), QStringLiteral("false"));
    EXPECT_EQ(voice.at(QStringLiteral("recordPhase")), QStringLiteral("ready"));
    EXPECT_EQ(voice.at(QStringLiteral("talkPhase")), QStringLiteral("ready"));
    EXPECT_EQ(voice.at(QStringLiteral("cloudTalkPhase")), QStringLiteral("idle"));
    EXPECT_EQ(voice.at(QStringLiteral("talkAvailability")), QStringLiteral("needs-account"));
    EXPECT_TRUE(voice.contains(QStringLiteral("talkStartBlocker"))) << "Talk cannot start without an account";
    const DiagnosticExport::Section& audio = sections.at(QStringLiteral("audio"));
    // Only the presence of these keys is checked, so the test does not depend on the audio devices
    // or permission of the computer it runs on.
    EXPECT_TRUE(audio.contains(QStringLiteral("microphonePermission")));
    EXPECT_TRUE(audio.contains(QStringLiteral("deviceCount")));
}

// Holds a function that makes the exception, so each one is built when its test runs.
struct AuthoredCase : vellora::test::NamedCase {
    std::function<std::exception_ptr()> make;
    bool authored;
};

class ProductAuthored : public ::testing::TestWithParam<AuthoredCase> {};

// E is named by the caller and the arguments are deduced. They are captured by copy, so the
// returned function stays usable after this call ends.
template <typename E, typename... Args>
std::function<std::exception_ptr()> error(Args... args) {
    return [=] { return std::make_exception_ptr(E(args...)); };
}

TEST_P(ProductAuthored, OnlyTheProductsOwnSentencesMayBeLogged) {
    try {
        // Rethrowing keeps the exception's real type, and catching by reference avoids slicing it
        // to std::exception before isProductAuthored looks at it.
        std::rethrow_exception(GetParam().make());
    } catch (const std::exception& e) {
        EXPECT_EQ(isProductAuthored(e), GetParam().authored);
    }
}

// Both cancelled types, from different namespaces, count as authored. FileError and CloudError do
// not, just like a plain std::runtime_error.
INSTANTIATE_TEST_SUITE_P(
    Errors, ProductAuthored,
    ::testing::Values(AuthoredCase{"capture",
                                   [] { return std::make_exception_ptr(VoiceCaptureError{QStringLiteral("No microphone.")}); },
                                   true},
                      AuthoredCase{"journal", [] { return std::make_exception_ptr(VoiceJournalError::missing()); }, true},
                      AuthoredCase{"talk", [] { return std::make_exception_ptr(VoiceTalkError::missing()); }, true},
                      AuthoredCase{"cancelled", error<CancelledError>(), true},
                      AuthoredCase{"notesCancelled", error<notes::CancelledError>(), true},
                      AuthoredCase{"file", error<FileError>(QStringLiteral("disk"), 28), false},
                      AuthoredCase{"network", error<CloudError>(QStringLiteral("offline")), false},
                      AuthoredCase{"system", error<std::runtime_error>("boom"), false}),
    vellora::test::caseName);

} // namespace
