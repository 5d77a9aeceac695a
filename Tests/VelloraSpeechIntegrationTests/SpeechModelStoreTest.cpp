/*
 * Runs the speech model store and the HTTPS transport beneath it against a scripted fake service,
 * so the expected bytes, requests and errors are known in advance. The fixture serves one
 * generated model through a TLS tunnel and gives the same transport to the stores it builds. Some
 * tests go through a store, which adds verification and installation; others call the transport
 * directly with the path of a partial file. One-time replies replace the normal route for a single
 * request when a test needs a cut, refused or redirected answer. The last test swaps the tunnel
 * for a host that closes abruptly behind a proxy.
 */
#include "AbruptTlsHost.h"
#include "ConnectProxy.h"
#include "FakeSpeechModelRoutes.h"
#include "SpeechTestSupport.h"
#include "TestCases.h"
#include "TestSupport.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/LocalSpeechHTTPSTransport.h"
#include "VelloraSpeechIntegration/LocalSpeechModelCatalog.h"
#include "VelloraSpeechIntegration/LocalSpeechModels.h"
#include "VelloraSpeechIntegration/SpeechFiles.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace vellora;
using namespace vellora::test;
using Kind = LocalSpeechError::Kind;

namespace {

// Routes and one-time replies are both registered under this path, so it has to be taken from the
// same model that the test downloads.
std::string resolvePath(const LocalSpeechModel& model) { return model.source().path().toStdString(); }

// A model host over HTTPS in front of the fake service, and a store over a
// fresh folder that downloads from it.
class SpeechModelStore : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared below: the bytes must exist before
    // modelFor reads them, and the service before the tunnel that is built on it. Reordering the
    // fields would break this.
    SpeechModelStore()
        : bytes(std::make_shared<const std::string>(modelBytes(200000))), model(modelFor(*bytes)), tunnel(service) {
        // The configuration is built when the transport asks for it and reads the tunnel through
        // this, so the transport must not be used after the fixture's members are gone.
        transport = std::make_shared<LocalSpeechHTTPSTransport>([this] {
            LocalSpeechTransportConfiguration configuration;
            configuration.ssl = tunnel.clientConfiguration();
            configuration.proxy = tunnel.proxy();
            return configuration;
        });
        serveSpeechModel(service, resolvePath(model), bytes);
    }

    // An empty catalog stands for the fixture's own model. Stores made in one test share the
    // folder and the transport, so a second store works on the same files as the first.
    std::unique_ptr<LocalSpeechModels> makeStore(QList<LocalSpeechModel> catalog = {}) {
        if (catalog.isEmpty()) catalog = {model};
        return std::make_unique<LocalSpeechModels>(folder.file(QStringLiteral("Models/Speech")), transport, catalog);
    }

    QString partialOf(const LocalSpeechModels& store) const { return store.partialURL(model); }

    // Calls the transport without a store, so there is no checksum step and no move to the
    // installed name; what is left in the partial file is the transport's own doing.
    LocalSpeechError downloadError(const QString& partial) {
        return speechErrorOf([&] { runTask(transport->download(model, partial, {}, {})); });
    }

    TempFolder folder;
    FakeService service;
    // Shared, because the route of the fake service is handed the same buffer.
    std::shared_ptr<const std::string> bytes;
    LocalSpeechModel model;
    ModelHostTunnel tunnel;
    std::shared_ptr<LocalSpeechHTTPSTransport> transport;
};

} // namespace

TEST_F(SpeechModelStore, DownloadsVerifiesAndThenAnswersFromTheIdentityCache) {
    auto store = makeStore();
    EXPECT_EQ(runTask(store->availability()), LocalSpeechModelAvailability::notInstalled());
    EXPECT_EQ(runTask(store->legacyBytes()), 0);
    std::vector<LocalSpeechDownloadProgress> progress;
    std::mutex progressMutex;
    const QString path = runTask(store->download(std::nullopt, [&](LocalSpeechDownloadProgress p) {
        std::lock_guard lock(progressMutex);
        progress.push_back(p);
    }));
    EXPECT_EQ(path, store->fileURL(model));
    EXPECT_EQ(readBytes(path), *bytes);
    EXPECT_FALSE(QFile::exists(partialOf(*store)));
    EXPECT_EQ(modeOf(path), 0600u);
    ASSERT_FALSE(progress.empty());
    // How many reports come before this one depends on how the body arrives, so only the last is
    // pinned down: all bytes of the total.
    EXPECT_EQ(progress.back(), (LocalSpeechDownloadProgress{model.bytes, model.bytes}));
    EXPECT_EQ(store->fileHashes(), 1);
    EXPECT_EQ(runTask(store->availability()), LocalSpeechModelAvailability::ready());
    EXPECT_EQ(store->fileHashes(), 1); // proven at install, not read again
    EXPECT_TRUE(tunnel.tunnels().contains(QStringLiteral("huggingface.co:443")));

    // Already verified: reported complete, nothing requested.
    const std::size_t before = service.requestCount();
    progress.clear();
    runTask(store->download(std::nullopt, [&](LocalSpeechDownloadProgress p) { progress.push_back(p); }));
    EXPECT_EQ(service.requestCount(), before);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0], (LocalSpeechDownloadProgress{model.bytes, model.bytes}));

    // A changed modification time means a full read again.
    runTask(store->verifiedFile(model));
    // The control for the step below: with the file untouched, verifiedFile answers from the cache
    // and the count stays at 1.
    EXPECT_EQ(store->fileHashes(), 1);
    // UTIME_OMIT leaves the access time alone and the second entry sets a fixed modification time.
    // Contents and size stay the same, so a count of 2 afterwards comes from the file's metadata
    // alone.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    runTask(store->verifiedFile(model));
    EXPECT_EQ(store->fileHashes(), 2);
    QNetworkAccessManager().clearConnectionCache();
}

TEST_F(SpeechModelStore, ResumesFromThePartialFileWithARangeRequest) {
    auto store = makeStore();
    // A true prefix of the model is needed here, because the checksum covers the whole file
    // including the part that was not fetched again. Bytes 0 to 999 are on disk, so the request
    // has to start at offset 1000.
    writeBytes(partialOf(*store), bytes->substr(0, 1000));
    EXPECT_EQ(runTask(store->availability()), LocalSpeechModelAvailability::partial(1000));
    runTask(store->download(std::nullopt, {}));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requestedRange(requests[0]), "bytes=1000-");
    // With a compressed body, offsets and lengths on the wire would no longer be those of the
    // file, and resuming by size would fail.
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(readBytes(store->fileURL(model)), *bytes);
}

TEST_F(SpeechModelStore, AChecksumMismatchLeavesNoPartialFile) {
    LocalSpeechModel wrong = model;
    // Sixty-four hex digits is the length of a SHA-256, so the value is well formed and the size
    // still matches; the download gets as far as the comparison and fails there.
    wrong.sha256 = QString(64, QLatin1Char('0'));
    auto store = makeStore({wrong});
    const auto error = speechErrorOf([&] { runTask(store->download(wrong, {})); });
    EXPECT_EQ(error.kind(), Kind::integrityMismatch);
    EXPECT_EQ(
        error.description(),
        QStringLiteral("The downloaded speech model did not match its pinned checksum, so it was not installed. Try again."));
    // A partial file of full length counts as complete and is not requested again, so keeping one
    // with wrong contents would make the next attempt fail in the same way.
    EXPECT_FALSE(QFile::exists(store->partialURL(wrong)));
    EXPECT_FALSE(QFile::exists(store->fileURL(wrong)));
    // The running download must be cleared on failure as well, or later downloads and removals
    // would be refused as busy.
    EXPECT_FALSE(store->downloadingModel());
}

TEST_F(SpeechModelStore, RefusesASecondDownloadAndRemovalWhileOneRuns) {
    // Replaces the fixture's route with one that holds the reply back for 400 ms, which leaves
    // time to make the competing calls while the first download is still running.
    service.on("GET", resolvePath(model), [this](const FakeService::Request&) {
        FakeService::Response response;
        response.contentType = "application/octet-stream";
        response.body = *bytes;
        response.delay = std::chrono::milliseconds(400);
        return response;
    });
    auto store = makeStore();
    bool finished = false;
    const LocalSpeechProgressCallback none;
    const std::optional<LocalSpeechModel> selected = model;
    auto first = [&]() -> QCoro::Task<> {
        co_await store->download(selected, none);
        finished = true;
    }();
    ASSERT_TRUE(waitUntil([&] { return store->downloadingModel().has_value(); }));
    // The reply is still held back, so no byte has arrived; a running download shows as partial
    // with 0 bytes and not as not installed.
    EXPECT_EQ(runTask(store->availability()), LocalSpeechModelAvailability::partial(0));
    EXPECT_EQ(speechErrorOf([&] { runTask(store->download(std::nullopt, {})); }).kind(), Kind::busy);
    // Removal is refused for the same reason as a second download: it would work on the folder the
    // running one is writing to.
    EXPECT_EQ(speechErrorOf([&] { runTask(store->remove(model)); }).kind(), Kind::busy);
    EXPECT_EQ(speechErrorOf([&] { runTask(store->removeLegacyModels()); }).kind(), Kind::busy);
    // The refused calls must leave the first download undisturbed, so it still has to finish and
    // end up ready.
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(runTask(store->availability()), LocalSpeechModelAvailability::ready());
}

TEST_F(SpeechModelStore, NeverTrustsLinksOrForeignHeaders) {
    auto store = makeStore();
    const QString installed = store->fileURL(model);
    const QString copy = folder.file(QStringLiteral("copy.bin"));
    // The copy holds the right bytes, so what the store refuses below is the kind of file and not
    // its contents.
    writeBytes(copy, *bytes);
    ASSERT_TRUE(QFile::link(copy, installed));
    EXPECT_EQ(runTask(store->availability()),
              LocalSpeechModelAvailability::invalid(QStringLiteral("A local speech file has an unsafe location or type.")));
    runTask(store->remove(model)); // the link goes, its target stays
    // isSymLink looks at the entry itself, whereas QFile::exists would follow a link and answer
    // for its target.
    EXPECT_FALSE(QFileInfo(installed).isSymLink());
    EXPECT_TRUE(QFile::exists(copy));

    // A hard link looks like a regular file with the right contents; its link count of 2 gives it
    // away. The bytes could still be changed through the other name after they were verified.
    ASSERT_EQ(::link(QFile::encodeName(copy).constData(), QFile::encodeName(installed).constData()), 0);
    EXPECT_EQ(speechErrorOf([&] { runTask(store->verifiedFile(model)); }), LocalSpeechError::unsafeFile(model.installedName()));
    QFile::remove(installed);

    // Right size and checksum, but the header of another model.
    const std::string foreign = modelBytes(4096, {}, 51864);
    // Size and checksum are taken from the foreign bytes themselves, so neither can be the reason
    // for the refusal; the header check is what remains.
    const LocalSpeechModel other = modelFor(foreign);
    auto second = makeStore({other});
    writeBytes(second->fileURL(other), foreign);
    EXPECT_EQ(speechErrorOf([&] { runTask(second->verifiedFile(other)); }), LocalSpeechError::verificationFailed(other.fileName));
    const QString small = folder.file(QStringLiteral("small.bin"));
    // The two sizes bracket the lower limit: 1023 bytes are too few for the check, 1024 are
    // enough.
    writeBytes(small, modelBytes(1023));
    EXPECT_FALSE(SpeechFiles::isMultilingualGGML(small));
    writeBytes(small, modelBytes(1024));
    EXPECT_TRUE(SpeechFiles::isMultilingualGGML(small));
}

TEST_F(SpeechModelStore, RetiredModelsGoOnlyOnceACurrentOneIsInstalled) {
    auto store = makeStore();
    const QString legacy = store->directory() + QStringLiteral("/whisper-small-216mb-v1");
    ASSERT_TRUE(QDir().mkpath(legacy + QStringLiteral("/inner")));
    writeBytes(legacy + QStringLiteral("/inner/model.bin"), std::string(3000, 'x'));
    ASSERT_TRUE(QDir().mkpath(store->directory() + QStringLiteral("/.install-1")));
    writeBytes(store->directory() + QStringLiteral("/.install-1/part"), std::string(100, 'x'));
    writeBytes(store->directory() + QStringLiteral("/.replaced-file"), std::string(50, 'x')); // a file, not retired
    // 3000 bytes from the nested model.bin, found by descending into subfolders, plus 100 from the
    // .install-1 folder. The 50 bytes of .replaced-file are left out.
    EXPECT_EQ(runTask(store->legacyBytes()), 3100);
    // Old models stay on disk until a current one is in place, and the refusal must not have
    // deleted part of them.
    EXPECT_EQ(speechErrorOf([&] { runTask(store->removeLegacyModels()); }).kind(), Kind::modelNotInstalled);
    EXPECT_TRUE(QFile::exists(legacy));

    // Put in place by hand instead of downloaded, then given mode 0600, the same mode an install
    // leaves behind.
    writeBytes(store->fileURL(model), *bytes);
    ::chmod(QFile::encodeName(store->fileURL(model)).constData(), 0600);
    // The result is the number of bytes freed, which matches what legacyBytes announced before.
    EXPECT_EQ(runTask(store->removeLegacyModels()), 3100);
    EXPECT_FALSE(QFile::exists(legacy));
    EXPECT_TRUE(QFile::exists(store->directory() + QStringLiteral("/.replaced-file")));
    EXPECT_EQ(runTask(store->legacyBytes()), 0);
}

TEST_F(SpeechModelStore, SafeFolderRule) {
    const QString deep = folder.file(QStringLiteral("a/b/c"));
    // Without permission to create, the walk stops at the first missing part. The error names that
    // part, "a", and not the whole path.
    EXPECT_EQ(speechErrorOf([&] { SpeechFiles::directory(deep, false); }), LocalSpeechError::unsafeFile(QStringLiteral("a")));
    SpeechFiles::directory(deep, true);
    for (const char* part : {"a", "a/b", "a/b/c"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder.file(QString::fromLatin1(part))).constData(), &st), 0);
        // Each created level must be private to the user, not just the last one, since access to a
        // parent would be enough to swap what lies below it.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << part;
    }
    // The link points to a folder that this same function created, so the refusal is due to the
    // link and not to its target.
    ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("a")), folder.file(QStringLiteral("link"))));
    EXPECT_EQ(speechErrorOf([&] { SpeechFiles::directory(folder.file(QStringLiteral("link/b")), true); }),
              LocalSpeechError::unsafeFile(QStringLiteral("link")));
    // The path would resolve to an existing folder, yet a ".." part is refused as such. The
    // relative path below is refused too, even with creation allowed.
    EXPECT_EQ(speechErrorOf([&] { SpeechFiles::directory(folder.file(QStringLiteral("a/../a")), true); }).kind(),
              Kind::unsafeFile);
    EXPECT_EQ(speechErrorOf([&] { SpeechFiles::directory(QStringLiteral("relative/path"), true); }).kind(), Kind::unsafeFile);
    // The root has no parts to walk. The call passes by not throwing.
    SpeechFiles::directory(QStringLiteral("/"), false);
}

TEST_F(SpeechModelStore, TransportResumesAfterALostConnection) {
    auto store = makeStore();
    const QString partial = partialOf(*store);
    FakeService::Response cut;
    cut.contentType = "application/octet-stream";
    cut.body = *bytes;
    // Ends the connection before the whole body is sent, so the transport sees a lost connection
    // and not a finished file.
    cut.truncate = true;
    service.respondOnce("GET", resolvePath(model), cut);
    EXPECT_EQ(downloadError(partial).kind(), Kind::downloadFailed);
    // Where the cut falls is not fixed, so the test measures what was kept and derives the later
    // expectations from it.
    const std::int64_t kept = static_cast<std::int64_t>(readBytes(partial).size());
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, model.bytes);
    // The kept bytes must be an exact prefix, because the next attempt appends straight after
    // them.
    EXPECT_EQ(readBytes(partial), bytes->substr(0, static_cast<std::size_t>(kept)));

    std::int64_t last = 0;
    runTask(transport->download(model, partial, [&](std::int64_t n) { last = n; }, {}));
    // Progress counts the bytes in the file and not those of this request: the resumed request
    // brings fewer, yet the last report equals the model's full size.
    EXPECT_EQ(last, model.bytes);
    EXPECT_EQ(readBytes(partial), *bytes);
    EXPECT_EQ(requestedRange(service.requests().back()), "bytes=" + std::to_string(kept) + "-");

    // Complete already: no request, one report.
    const std::size_t before = service.requestCount();
    int reports = 0;
    // The comparison adds 1 for a report of the full size and 0 for another value, so the sum is
    // the number of complete reports.
    runTask(transport->download(model, partial, [&](std::int64_t n) { reports += n == model.bytes; }, {}));
    EXPECT_EQ(service.requestCount(), before);
    EXPECT_EQ(reports, 1);
}

TEST_F(SpeechModelStore, TransportStartsOverOnAWholeFileOr416) {
    auto store = makeStore();
    const QString partial = partialOf(*store);
    FakeService::Response whole;
    whole.contentType = "application/octet-stream";
    whole.body = *bytes;
    service.respondOnce("GET", resolvePath(model), whole);
    // These bytes are not a prefix of the model. If the transport appended the whole reply to them
    // instead of starting over, the comparison below would fail.
    writeBytes(partial, std::string(1000, 'z'));
    runTask(transport->download(model, partial, {}, {}));
    EXPECT_EQ(readBytes(partial), *bytes);

    writeBytes(partial, std::string(1000, 'z'));
    FakeService::Response unsatisfiable;
    // 416 means the requested range cannot be served. Keeping the partial file would repeat the
    // same request next time, so it is emptied and the next attempt starts from 0.
    unsatisfiable.status = 416;
    service.respondOnce("GET", resolvePath(model), unsatisfiable);
    EXPECT_EQ(downloadError(partial).kind(), Kind::downloadRefused);
    EXPECT_EQ(readBytes(partial), "");

    FakeService::Response longer;
    longer.contentType = "application/octet-stream";
    // One byte past the model's size is enough to reject the body, and nothing of it may be kept
    // to resume from.
    longer.body = *bytes + "!";
    service.respondOnce("GET", resolvePath(model), longer);
    EXPECT_EQ(downloadError(partial).kind(), Kind::integrityMismatch);
    EXPECT_EQ(readBytes(partial), "");
}

TEST_F(SpeechModelStore, TransportRefusesAContentRangeThatIsNotTheOneAskedFor) {
    auto store = makeStore();
    const QString partial = partialOf(*store);
    const std::string size = std::to_string(model.bytes);
    const std::string last = std::to_string(model.bytes - 1);
    // Each header differs in one detail from the expected "bytes 1000-199999/200000": a start of
    // 999, an end of 199998, an unknown total, a total of 200001, a doubled space and a capital B.
    for (const std::string& header :
         {"bytes 999-" + last + "/" + size, "bytes 1000-" + std::to_string(model.bytes - 2) + "/" + size,
          "bytes 1000-" + last + "/*", "bytes 1000-" + last + "/" + std::to_string(model.bytes + 1),
          "bytes  1000-" + last + "/" + size, "Bytes 1000-" + last + "/" + size}) {
        writeBytes(partial, bytes->substr(0, 1000));
        FakeService::Response response;
        response.status = 206;
        response.contentType = "application/octet-stream";
        response.headers.emplace("Content-Range", header);
        response.body = bytes->substr(1000);
        service.respondOnce("GET", resolvePath(model), response);
        EXPECT_EQ(downloadError(partial).kind(), Kind::downloadRefused) << header;
        // Unlike after a 416, the partial file is kept: the reply was wrong, and the 1000 bytes
        // already on disk are as good as before.
        EXPECT_EQ(readBytes(partial), bytes->substr(0, 1000)) << header;
    }
    // A 206 to a request without a range is refused too.
    QFile::remove(partial);
    FakeService::Response unasked;
    unasked.status = 206;
    unasked.body = *bytes;
    // The range covers the whole file and the body is complete, so the missing Range header in the
    // request is the one thing that makes this reply wrong.
    unasked.headers.emplace("Content-Range", "bytes 0-" + last + "/" + size);
    service.respondOnce("GET", resolvePath(model), unasked);
    EXPECT_EQ(downloadError(partial).kind(), Kind::downloadRefused);
}

TEST_F(SpeechModelStore, TransportFollowsOnlyAllowedRedirects) {
    auto store = makeStore();
    const QString partial = partialOf(*store);
    const std::string mirrorPath = "/mirror/ggml-testmodel.bin";
    serveSpeechModel(service, mirrorPath, bytes);
    writeBytes(partial, bytes->substr(0, 1000));
    FakeService::Response hop;
    hop.redirectTo = "https://cdn-lfs.huggingface.co" + mirrorPath;
    service.respondOnce("GET", resolvePath(model), hop);
    runTask(transport->download(model, partial, {}, {}));
    EXPECT_EQ(readBytes(partial), *bytes);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, mirrorPath);
    // The range has to be sent again on the second hop, or the mirror would answer with the whole
    // file.
    EXPECT_EQ(requestedRange(requests[1]), "bytes=1000-");
    EXPECT_TRUE(tunnel.tunnels().contains(QStringLiteral("cdn-lfs.huggingface.co:443")));

    // A relative Location resolves against the address that answered.
    QFile::remove(partial);
    FakeService::Response relative;
    relative.redirectTo = mirrorPath;
    service.respondOnce("GET", resolvePath(model), relative);
    // Clears the recorded requests but not the reply queued just above, so the count below covers
    // the relative redirect alone.
    service.clearRequests();
    runTask(transport->download(model, partial, {}, {}));
    EXPECT_EQ(readBytes(partial), *bytes);
    ASSERT_EQ(service.requestCount(), 2u);
    EXPECT_EQ(service.requests()[1].path, mirrorPath);

    // Each address breaks one rule: a host that is not allowed, plain HTTP, a port other than the
    // default, and a user name in the address.
    for (const char* refused : {"https://example.com/m.bin", "http://huggingface.co/m.bin", "https://huggingface.co:8443/m.bin",
                                "https://user@huggingface.co/m.bin"}) {
        writeBytes(partial, bytes->substr(0, 1000));
        FakeService::Response away;
        away.redirectTo = refused;
        service.respondOnce("GET", resolvePath(model), away);
        service.clearRequests();
        EXPECT_EQ(downloadError(partial).kind(), Kind::downloadRefused) << refused;
        // The single request is the one that was answered with the redirect, so the refused
        // address was not contacted through the service.
        EXPECT_EQ(service.requestCount(), 1u) << refused;
        EXPECT_EQ(readBytes(partial), bytes->substr(0, 1000)) << refused;
    }
}

TEST_F(SpeechModelStore, TransportStopsOnCancellation) {
    auto store = makeStore();
    const QString partial = partialOf(*store);
    std::stop_source stop;
    stop.request_stop();
    // Cancellation is thrown as CancelledError and not as a LocalSpeechError, which is why
    // downloadError is not used here. No request may go out when the stop came first.
    EXPECT_THROW(runTask(transport->download(model, partial, {}, stop.get_token())), CancelledError);
    EXPECT_EQ(service.requestCount(), 0u);

    // Stopped mid-body: the bytes so far stay for the next attempt.
    FakeService::Response slow;
    slow.contentType = "application/octet-stream";
    slow.body = *bytes;
    // A cut body alone would end in downloadFailed, so getting CancelledError shows that the stop
    // decides the outcome.
    slow.truncate = true;
    slow.delay = std::chrono::milliseconds(100);
    service.respondOnce("GET", resolvePath(model), slow);
    std::stop_source midway;
    std::int64_t seen = 0;
    EXPECT_THROW(runTask(transport->download(
                     model, partial,
                     [&](std::int64_t n) {
                         seen = n;
                         // Waits for a report above 0, so the stop falls after some of the body
                         // has arrived and there is something to keep.
                         if (n > 0) midway.request_stop();
                     },
                     midway.get_token())),
                 CancelledError);
    EXPECT_GT(static_cast<std::int64_t>(readBytes(partial).size()), 0);
    EXPECT_EQ(readBytes(partial), bytes->substr(0, readBytes(partial).size()));
}

// The model host ends the connection right after its last byte, with no
// TLS close notice, and the download goes through the user's HTTPS proxy:
// the end of the body is judged on every byte the host sent.
struct ProxiedDownloadCase : NamedCase {
    bool declared;     // with Content-Length, else the body ends at the close
    std::size_t extra; // bytes beyond the model's size
    // Empty when the download is expected to succeed.
    std::optional<Kind> failure;
};

class ProxiedModelDownload : public SpeechModelStore, public ::testing::WithParamInterface<ProxiedDownloadCase> {};

TEST_P(ProxiedModelDownload, EndsWithTheHostsLastByte) {
    const ProxiedDownloadCase& c = GetParam();
    // Far more than one TLS record, which holds at most 16 KB, so data can still be waiting to be
    // read when the close arrives.
    const std::string file = modelBytes(3'000'000);
    const LocalSpeechModel large = modelFor(file);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    // The extra bytes are counted in, so a declared length agrees with what the host sends.
    if (c.declared) head += "Content-Length: " + std::to_string(file.size() + c.extra) + "\r\n";
    AbruptTlsHost host({QStringLiteral("huggingface.co")}, head + "\r\n" + file + std::string(c.extra, '!'));
    ConnectProxy proxy(host.port());
    LocalSpeechHTTPSTransport proxied([&] {
        LocalSpeechTransportConfiguration configuration;
        configuration.ssl = host.clientConfiguration();
        configuration.proxy = proxy.proxy();
        // Far above what a whole download needs; a stalled one ends here.
        configuration.idleTimeout = std::chrono::seconds(5);
        return configuration;
    });
    // This store just supplies the partial path and its folder; the download below goes through
    // the proxied transport and not through the fixture's.
    auto store = makeStore({large});
    const QString partial = store->partialURL(large);
    // The outer limit of 30 seconds is well above the idle timeout of 5, so a stall surfaces as
    // the transport's own error.
    const auto download = [&] { runTask(proxied.download(large, partial, {}, {}), std::chrono::seconds(30)); };
    if (c.failure) {
        EXPECT_EQ(speechErrorOf(download).kind(), *c.failure);
        EXPECT_EQ(readBytes(partial), "");
    } else {
        download();
        // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 3 MB.
        EXPECT_TRUE(readBytes(partial) == file);
    }
    // One entry means the file came over a single connection without a retry, and the proxy was
    // given the host name and not a resolved address.
    EXPECT_EQ(proxy.tunnels(), std::vector<std::string>{"huggingface.co:443"});
}

// Without a declared length the close is the only end mark, so the model's size decides: 3,000,000
// bytes pass and 3,000,001 are an integrity mismatch.
INSTANTIATE_TEST_SUITE_P(Bodies, ProxiedModelDownload,
                         ::testing::Values(ProxiedDownloadCase{{"ExactSizeDeclared"}, true, 0, std::nullopt},
                                           ProxiedDownloadCase{{"ExactSizeUntilTheClose"}, false, 0, std::nullopt},
                                           ProxiedDownloadCase{
                                               {"OneByteTooLongUntilTheClose"}, false, 1, Kind::integrityMismatch}),
                         caseName);
