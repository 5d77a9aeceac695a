/*
 * Runs whole update cycles, from the signed feed to the exchanged installation, against a
 * temporary prefix and a local service reached over HTTPS. A test offers a release, calls start,
 * and then drives the coordinator and the updater's window while waiting for named phases. Feed
 * and archive are plain fields that the service reads at each request, so a test can replace them
 * between checks. Successful cycles must leave exactly the new tree, refused ones exactly the tree
 * that was there before. A last group walks the window through its phases and saves pictures of
 * it.
 */
#include "UpdateFixtures.h"

#include "VelloraPlatform/Update/InstalledPrefix.h"
#include "VelloraProduct/Models/Updates/FrameworkProductUpdater.h"
#include "VelloraProduct/Models/Updates/ProductUpdaterCoordinator.h"
#include "Support/Artefacts.h"
#include "Support/DrawnPixels.h"
#include "Support/FakeService.h"
#include "Support/HostTunnel.h"
#include "Support/QmlWindowFixture.h"
#include "Support/TestCases.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vellora {
namespace {

using namespace std::chrono_literals;
using test::KeyPair;
using test::Release;
using test::TreeEntry;

const QString host = QStringLiteral("updates.vellora.app");
// The path must stay the same as the route registered in SetUp and the one counted by
// archiveRequests.
const QString archiveURL = QStringLiteral("https://updates.vellora.app/linux/vellora-1.3.zip");

// Carries the public half of the fixture's own keys, so that feeds signed by offer verify; the
// otherKey case signs with a different pair.
QVariantMap productionInfo(const KeyPair& keys) {
    return {{QStringLiteral("VelloraFlavor"), QStringLiteral("production")},
            {QStringLiteral("VelloraUpdaterRequired"), true},
            {QStringLiteral("VLUpdateRequireSignedFeed"), true},
            {QStringLiteral("VLUpdateVerifyBeforeExtraction"), true},
            {QStringLiteral("VLUpdateFeedURL"), QStringLiteral("https://updates.vellora.app/linux/feed.json")},
            {QStringLiteral("VLUpdatePublicEDKey"), QString::fromLatin1(keys.publicKey.toBase64())}};
}

// An installed build 34 in a prefix of its own, the update feed and its
// archive served over HTTPS through the test tunnel, the coordinator over
// the real updater with a switchable busy state, and the updater's window
// (a QML warning of it fails the test).
class UpdateEndToEnd : public testing::Test {
public:
    // Holds the prefix and nothing else at the start, so whatever else besidePrefix finds was left
    // by an update. The log has a folder of its own for that reason.
    QTemporaryDir root;
    QTemporaryDir logs;
    QString prefix = root.filePath(QStringLiteral("Vellora"));
    QString log = logs.filePath(QStringLiteral("standin.log"));
    KeyPair keys;
    test::FakeService service;
    // Built from service and therefore declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    test::HostTunnel tunnel{service, {host}, {}};
    std::unique_ptr<test::HostTunnel::Trust> trust;
    QByteArray feed;
    QByteArray archive;
    // Read by the coordinator's idleness test each time it runs, so a test can switch it in the
    // middle of a cycle.
    bool busy = false;
    QString relaunched;
    std::unique_ptr<ProductUpdaterCoordinator> coordinator;
    // Not owned: it points into the adapter that the coordinator receives in start, and stays null
    // if the updater is never made.
    update::Updater* updater = nullptr;
    test::QmlWindowFixture qml;
    QQuickWindow* window = nullptr;

    void SetUp() override {
        test::writeTree(prefix, test::installationTree({QStringLiteral("com.dunmere.vellora"), QStringLiteral("1.2"), 34, {}}));
        // Kept in a member so that the trust lasts for the whole test and not just for SetUp.
        trust = tunnel.trustedForHosts([](const QString& name) { return name == host; });
        // The handlers capture the fixture and not the bytes, so they serve whatever feed and
        // archive hold when a request arrives.
        service.on("GET", "/linux/feed.json", [this](const test::FakeService::Request&) {
            return test::FakeService::Response::json(200, feed.toStdString());
        });
        service.on("GET", "/linux/vellora-1.3.zip", [this](const test::FakeService::Request&) {
            test::FakeService::Response response;
            response.body = archive.toStdString();
            response.contentType = "application/zip";
            return response;
        });
    }

    // Runs before any member is destroyed, so the updater given to the window is still alive while
    // the window closes.
    void TearDown() override {
        window = nullptr;
        qml.closeWindow();
    }

    // The archive comes first because the feed item is made from its bytes. Changing archive
    // afterwards, as archiveChanged does, leaves a validly signed feed that no longer fits it.
    void offer(const Release& release, const QList<TreeEntry>& entries) {
        archive = test::zipOf(entries);
        feed = test::signedFeed({test::feedItem(release, archive, archiveURL, keys)}, keys);
    }
    void offer(const Release& release) { offer(release, test::installationTree(release)); }

    // Call offer and make changes to the prefix before this. The updater is created inside the
    // factory passed to the coordinator, so a refused installation shows as isAvailable being
    // false and not as an exception here.
    void start() {
        coordinator = std::make_unique<ProductUpdaterCoordinator>(
            [this] { return !busy; }, QStringLiteral("com.dunmere.vellora"), productionInfo(keys),
            [this](ProductUpdaterCoordinator& owner, const ProductUpdateConfiguration& configuration) {
                update::UpdaterSettings settings;
                settings.bundleID = QStringLiteral("com.dunmere.vellora");
                // Matches the build that SetUp installs; offers of 34 or lower must therefore end
                // as up to date.
                settings.runningBuild = 34;
                settings.prefix = prefix;
                // The configuration holds the key as Base64 text, while the updater takes the raw
                // bytes.
                settings.publicKey = QByteArray::fromBase64(configuration.publicKey().toLatin1());
                // Starts the installed program for real and waits up to ten seconds for it to end,
                // which gives it time to write its log before the callback returns. The recorded
                // path is what tests look at to learn whether a relaunch happened.
                settings.relaunch = [this](const QString& program) {
                    relaunched = program;
                    QProcess process;
                    auto environment = QProcessEnvironment::systemEnvironment();
                    environment.insert(QStringLiteral("VELLORA_STANDIN_LOG"), log);
                    process.setProcessEnvironment(environment);
                    process.start(program, {});
                    process.waitForFinished(10'000);
                };
                auto adapter = std::make_unique<FrameworkProductUpdater>(owner, configuration, std::move(settings));
                // Taken before the adapter passes to the coordinator; the object stays in place
                // when the unique_ptr moves.
                updater = &adapter->updater();
                return adapter;
            });
        // Not a failure at this point, since the "unavailable" refusals expect it. The window
        // stays null then.
        if (!coordinator->isAvailable()) return;
        window = qobject_cast<QQuickWindow*>(
            qml.harness.loader().create(QStringLiteral("Vellora.Product"), QStringLiteral("UpdateWindow"),
                                        {{QStringLiteral("updater"), QVariant::fromValue<QObject*>(updater)}}));
        ASSERT_NE(window, nullptr);
    }

    QString phase() const { return updater ? updater->phase() : QString(); }
    // Callers usually name "failed" next to the phase they want, so a broken cycle ends the wait
    // at once instead of after 20 seconds. The phase has to be compared afterwards, as true means
    // just that one of them was reached.
    bool waitForPhase(std::initializer_list<const char*> phases) {
        return test::waitUntil(
            [&] {
                for (const char* wanted : phases)
                    if (phase() == QLatin1String(wanted)) return true;
                return false;
            },
            20s);
    }

    // The window shows itself when the updater has something to say.
    void click(const char* name) {
        // A fatal assertion leaves this helper alone; the calling test goes on and fails at its
        // next check.
        ASSERT_NE(qml.adopt(window), nullptr);
        qml.click(QString::fromLatin1(name));
    }

    int archiveRequests() const {
        int count = 0;
        for (const auto& request : service.requests())
            if (request.path == "/linux/vellora-1.3.zip") ++count;
        return count;
    }

    // Hidden and system entries are included so that a leftover staging folder cannot go
    // unnoticed. The prefix itself is listed, so the tidy result is "Vellora" and not an empty
    // list.
    QStringList besidePrefix() const {
        return QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // A missing log reads as empty text, the same as a program that wrote nothing.
    QString standInLog() const {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// Offers the build that is already installed. The result appears in the updater's window, so the
// coordinator must have no message of its own, and the archive must not be requested.
TEST_F(UpdateEndToEnd, NoUpdateEndsWithCode1001AndLeavesTheMessage) {
    offer({QStringLiteral("com.dunmere.vellora"), QStringLiteral("1.2"), 34, {}});
    start();
    ASSERT_TRUE(coordinator->isAvailable());
    coordinator->checkForUpdates();
    ASSERT_TRUE(waitForPhase({"upToDate", "failed"}));
    EXPECT_EQ(phase(), QStringLiteral("upToDate"));
    EXPECT_EQ(coordinator->message(), std::nullopt);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(archiveRequests(), 0);
    click("updateOK");
    EXPECT_TRUE(test::waitUntil([&] { return !window->isVisible(); }));
}

TEST_F(UpdateEndToEnd, FoundUpdateInstallsOnceIdleAndTheNewBuildStarts) {
    const Release release{QStringLiteral("com.dunmere.vellora"), QStringLiteral("1.3"), 35, {}};
    offer(release);
    start();
    coordinator->checkForUpdates();
    ASSERT_TRUE(waitForPhase({"found", "failed"}));
    ASSERT_EQ(phase(), QStringLiteral("found")) << updater->failure().toStdString();
    EXPECT_EQ(updater->offeredVersion(), QStringLiteral("1.3"));
    EXPECT_EQ(archiveRequests(), 0) << "nothing downloads before Install Update";

    click("installUpdate");
    ASSERT_TRUE(waitForPhase({"ready", "failed"}));
    ASSERT_EQ(phase(), QStringLiteral("ready")) << updater->failure().toStdString();
    EXPECT_EQ(archiveRequests(), 1);

    // Taken after the download, so the comparison during the busy time shows that a ready update
    // has not touched the prefix.
    const auto before = test::snapshot(prefix);
    busy = true; // a recording starts
    click("installAndRelaunch");
    EXPECT_TRUE(coordinator->isWaitingToInstall());
    EXPECT_EQ(coordinator->message(), ProductUpdaterCoordinator::heldBackSentence);
    EXPECT_FALSE(coordinator->canCheck());
    test::runEventsFor(600ms); // more than two idleness tests
    EXPECT_EQ(test::snapshot(prefix), before);
    EXPECT_TRUE(relaunched.isEmpty());

    busy = false;
    // Nobody clicks again: the coordinator has to notice by itself that the app is idle and resume
    // the held installation.
    ASSERT_TRUE(test::waitUntil([&] { return !relaunched.isEmpty(); }, 10s));
    EXPECT_EQ(relaunched, QDir(prefix).filePath(QStringLiteral("bin/vellora")));
    EXPECT_EQ(update::InstallMarker::read(prefix, 0).build, 35);
    // The expected tree is written afresh to another folder and compared as a whole, so files
    // remaining from build 34 would show up as well as missing ones.
    EXPECT_EQ(test::snapshot(prefix), [&] {
        QTemporaryDir expected;
        test::writeTree(expected.path(), test::installationTree(release));
        return test::snapshot(expected.path());
    }());
    // The exact text also proves that the new program ran once and not twice.
    EXPECT_EQ(standInLog(), QStringLiteral("started build 35\n"));
    EXPECT_EQ(besidePrefix(), QStringList{QStringLiteral("Vellora")});
    EXPECT_FALSE(coordinator->isWaitingToInstall());
}

struct Refusal : test::NamedCase {
    // Changes what is offered or installed before the updater starts.
    std::function<void(UpdateEndToEnd&)> arrange;
    // The phase the cycle ends in: "unavailable" when the updater does not start.
    const char* outcome;
};

// Joins the whole fixture with a parameter, so that each refusal gets its own prefix, keys and
// service.
class UpdateRefusals : public UpdateEndToEnd, public testing::WithParamInterface<Refusal> {};

TEST_P(UpdateRefusals, LeaveTheInstallationByteIdentical) {
    offer({QStringLiteral("com.dunmere.vellora"), QStringLiteral("1.3"), 35, {}});
    // Runs after the valid offer, so a case can spoil part of it or replace it, and before the
    // snapshot, so a foreign file put into the prefix belongs to the state that must be preserved.
    GetParam().arrange(*this);
    const auto before = test::snapshot(prefix);
    start();
    if (QLatin1String(GetParam().outcome) == QLatin1String("unavailable")) {
        EXPECT_FALSE(coordinator->isAvailable());
        EXPECT_EQ(coordinator->message(), ProductUpdaterCoordinator::reinstallSentence);
    } else {
        ASSERT_TRUE(coordinator->isAvailable());
        coordinator->checkForUpdates();
        ASSERT_TRUE(waitForPhase({"found", "upToDate", "failed"}));
        // A wrong feed is refused during the check, but a wrong archive is noticed only once it is
        // downloaded. Those cases pass through "found" and need the click to go on.
        if (phase() == QLatin1String("found")) {
            click("installUpdate");
            ASSERT_TRUE(waitForPhase({"ready", "failed"}));
        }
        EXPECT_EQ(phase(), QString::fromLatin1(GetParam().outcome));
        if (phase() == QLatin1String("failed")) {
            EXPECT_EQ(coordinator->message(), ProductUpdaterCoordinator::failedSentence);
            EXPECT_FALSE(updater->failure().isEmpty());
        } else {
            // Being up to date is not an error, so no message may remain.
            EXPECT_EQ(coordinator->message(), std::nullopt);
        }
    }
    EXPECT_TRUE(relaunched.isEmpty());
    EXPECT_EQ(test::snapshot(prefix), before);
    EXPECT_EQ(besidePrefix(), QStringList{QStringLiteral("Vellora")});
}

// The version text is the same for every build, so the number alone decides between newer, equal
// and older.
Release releaseOf(qint64 build, QString bundleID = QStringLiteral("com.dunmere.vellora"), QString architecture = {}) {
    return {std::move(bundleID), QStringLiteral("1.x"), build, std::move(architecture)};
}

// Changes the entries after the marker was made, then packs and signs the result. Signature and
// archive therefore agree, and the refusal has to come from looking at the entries themselves.
void withEntries(UpdateEndToEnd& t, const std::function<void(QList<TreeEntry>&)>& change) {
    const Release release = releaseOf(35);
    auto entries = test::installationTree(release);
    change(entries);
    t.offer(release, entries);
}

// "upToDate" stands for valid offers that do not apply here, "failed" for feeds or archives that
// are rejected, and "unavailable" for prefixes the updater will not work on. archiveChanged flips
// one bit and keeps the length, while archiveTooLong keeps all bytes and adds seven.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRefusals,
    testing::Values(
        Refusal{{"otherKey"},
                [](UpdateEndToEnd& t) {
                    // Item and feed are both signed with the other key, so they agree with each
                    // other and differ just from the configured public key.
                    const KeyPair other;
                    const Release release = releaseOf(35);
                    t.feed = test::signedFeed({test::feedItem(release, t.archive, archiveURL, other)}, other);
                },
                "failed"},
        Refusal{{"payloadChanged"},
                [](UpdateEndToEnd& t) {
                    // The same signature over a payload that now offers build 36.
                    const auto at = t.feed.indexOf("\"payload\":\"") + 11;
                    // The 11 added above is the length of the searched text, so at points to the
                    // first Base64 character and end to the closing quote.
                    const auto end = t.feed.indexOf('"', at);
                    QByteArray payload = QByteArray::fromBase64(t.feed.mid(at, end - at));
                    payload.replace("\"build\":35", "\"build\":36");
                    t.feed.replace(at, end - at, payload.toBase64());
                },
                "failed"},
        Refusal{{"otherBundleID"},
                [](UpdateEndToEnd& t) { t.offer(releaseOf(35, QStringLiteral("com.dunmere.vellora.dev"))); },
                "upToDate"},
        Refusal{
            {"otherArchitecture"},
            [](UpdateEndToEnd& t) { t.offer(releaseOf(35, QStringLiteral("com.dunmere.vellora"), QStringLiteral("riscv64"))); },
            "upToDate"},
        Refusal{{"equalBuild"}, [](UpdateEndToEnd& t) { t.offer(releaseOf(34)); }, "upToDate"},
        Refusal{{"olderBuild"}, [](UpdateEndToEnd& t) { t.offer(releaseOf(12)); }, "upToDate"},
        Refusal{{"archiveChanged"},
                [](UpdateEndToEnd& t) { t.archive[t.archive.size() / 2] = char(t.archive[t.archive.size() / 2] ^ 1); },
                "failed"},
        Refusal{{"archiveTooLong"}, [](UpdateEndToEnd& t) { t.archive += "padding"; }, "failed"},
        Refusal{{"dotDotEntry"},
                [](UpdateEndToEnd& t) {
                    // Climbs out of the tree: lib goes one level down, the first .. returns to the
                    // root of the tree and the second leaves it.
                    withEntries(t, [](auto& e) { e.append({QStringLiteral("lib/../../escaped"), "x", S_IFREG | 0644}); });
                },
                "failed"},
        Refusal{{"absoluteEntry"},
                [](UpdateEndToEnd& t) {
                    withEntries(t, [](auto& e) { e.append({QStringLiteral("/tmp/vellora-escaped"), "x", S_IFREG | 0644}); });
                },
                "failed"},
        Refusal{{"linkEntry"},
                [](UpdateEndToEnd& t) {
                    // The content of a link entry is its target, here a file outside the tree.
                    withEntries(t, [](auto& e) {
                        e.append({QStringLiteral("lib/vellora/link"), "/etc/passwd", S_IFLNK | 0777});
                    });
                },
                "failed"},
        Refusal{{"unlistedFileInArchive"},
                [](UpdateEndToEnd& t) {
                    // The marker lists the files of the installation, and this one is not among
                    // them.
                    withEntries(t, [](auto& e) { e.append({QStringLiteral("lib/vellora/extra"), "x", S_IFREG | 0644}); });
                },
                "failed"},
        Refusal{{"markerOfAnotherBuild"},
                [](UpdateEndToEnd& t) {
                    // The feed offers 35 and is signed with the right key, but the packed marker
                    // says 36. Only comparing the two can reveal it.
                    auto entries = test::installationTree(releaseOf(36));
                    t.archive = test::zipOf(entries);
                    t.feed = test::signedFeed({test::feedItem(releaseOf(35), t.archive, archiveURL, t.keys)}, t.keys);
                },
                "failed"},
        Refusal{{"foreignFileInPrefix"},
                [](UpdateEndToEnd& t) {
                    test::writeTree(t.prefix, {{QStringLiteral("lib/vellora/foreign"), "x", S_IFREG | 0644}});
                },
                "unavailable"},
        Refusal{{"prefixWritableByOthers"},
                [](UpdateEndToEnd& t) { ::chmod(QFile::encodeName(t.prefix).constData(), 0777); },
                "unavailable"},
        Refusal{
            {"linkInPrefix"},
            [](UpdateEndToEnd& t) { QFile::link(QStringLiteral("/etc/passwd"), t.prefix + QStringLiteral("/lib/vellora/link")); },
            "unavailable"}),
    test::caseName);

} // namespace
} // namespace vellora

namespace vellora {
namespace {

// The updater's windows as a person sees them, in every appearance.
class UpdateArtefacts : public UpdateEndToEnd, public testing::WithParamInterface<test::ArtefactAppearance> {
protected:
    // The picture and the text check use the same view name, and the appearance is added so that a
    // failure tells which rendering it belongs to.
    void save(const char* view) {
        ASSERT_NE(qml.adopt(window), nullptr);
        test::saveArtefact(window, QStringLiteral("about"), QString::fromLatin1(view), GetParam());
        // The updater's window holds no sheet: each of its texts reads.
        test::expectReadableTexts(window, view + std::string("-") + GetParam().name);
    }
};

TEST_P(UpdateArtefacts, RenderForAPerson) {
    // Applied before start, so the window is created in the chosen appearance.
    GetParam().apply();
    offer({QStringLiteral("com.dunmere.vellora"), QStringLiteral("1.3"), 35, {}});
    start();
    coordinator->checkForUpdates();
    ASSERT_TRUE(waitForPhase({"found"}));
    save("update-found");
    click("installUpdate");
    ASSERT_TRUE(waitForPhase({"ready"}));
    save("update-ready");
    // Lets go of the update that is ready, so that the next check begins a new cycle with the feed
    // offered below.
    updater->dismiss();
    offer({QStringLiteral("com.dunmere.vellora"), QStringLiteral("1.2"), 34, {}});
    coordinator->checkForUpdates();
    ASSERT_TRUE(waitForPhase({"upToDate"}));
    save("update-up-to-date");
    // Valid JSON with neither payload nor signature; the next request receives it and the cycle
    // ends in "failed".
    feed = "{}";
    coordinator->checkForUpdates();
    ASSERT_TRUE(waitForPhase({"failed"}));
    save("update-failed");
}

INSTANTIATE_TEST_SUITE_P(Appearances, UpdateArtefacts, testing::ValuesIn(test::artefactAppearances()),
                         vellora::test::appearanceName);

} // namespace
} // namespace vellora
