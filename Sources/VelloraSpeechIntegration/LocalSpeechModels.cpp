/*
 * Keeps a folder of model files and hands out a path only after the file behind it was proven. A
 * download claims the store on the queue, leaves the queue while the transport fills the partial
 * file, then returns to it to prove the file and rename it into place. m_verified remembers the
 * identity of each proven file by model id, so hashing is repeated only when that identity no
 * longer matches. The mutex guards the small shared fields and is released before any hashing, so
 * getters do not wait for a long check.
 */
#include "VelloraSpeechIntegration/LocalSpeechModels.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/LocalSpeechHTTPSTransport.h"
#include "VelloraSpeechIntegration/LocalSpeechModelCatalog.h"
#include "VelloraSupport/Cancellation.h"
#include "VelloraSupport/Error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vellora {
namespace {

using Kind = LocalSpeechError::Kind;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Free bytes for the unprivileged user on the volume of the nearest existing folder.
std::optional<std::int64_t> freeSpace(QString path) {
    // Climbs one folder at a time while the path does not exist: "/a/b" becomes "/a", then "/". A
    // path without a slash goes straight to "/", so the loop ends.
    for (;;) {
        struct statvfs vfs {};
        if (::statvfs(native(path).constData(), &vfs) == 0)
            return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
        // Only a missing folder justifies climbing. After another error the parent might lie on a
        // different volume and give a misleading figure.
        if (errno != ENOENT || path == QStringLiteral("/")) {
            throw FileError(QStringLiteral("Could not read the free disk space."), errno);
        }
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
}

} // namespace

LocalSpeechModels::LocalSpeechModels(const QString& directory, std::shared_ptr<LocalSpeechModelTransport> transport,
                                     QList<LocalSpeechModel> catalog)
    : m_directory(directory), m_transport(std::move(transport)), m_catalog(std::move(catalog)) {
    // Must come before the selection below, which takes first() and so needs a list that is not
    // empty.
    LocalSpeechModelCatalog::validate(m_catalog);
    m_selected = m_catalog.contains(LocalSpeechModelCatalog::fast()) ? LocalSpeechModelCatalog::fast() : m_catalog.first();
    if (!m_transport) m_transport = std::make_shared<LocalSpeechHTTPSTransport>();
    SpeechFiles::directory(m_directory, true);
    m_queue = std::make_unique<SerialQueue>(QStringLiteral("speech-models"));
}

LocalSpeechModels::~LocalSpeechModels() = default;

LocalSpeechModel LocalSpeechModels::selectedModel() const {
    std::lock_guard lock(m_mutex);
    return m_selected;
}

std::optional<LocalSpeechModel> LocalSpeechModels::downloadingModel() const {
    std::lock_guard lock(m_mutex);
    return m_downloading;
}

// Compares whole records, so one with a known id but another checksum does not belong to the
// catalog. The list is not changed after construction and needs no lock.
bool LocalSpeechModels::inCatalog(const LocalSpeechModel& model) const { return m_catalog.contains(model); }

void LocalSpeechModels::select(const LocalSpeechModel& model) {
    if (!inCatalog(model)) throw LocalSpeechError(Kind::invalidCatalog);
    std::lock_guard lock(m_mutex);
    m_selected = model;
}

QString LocalSpeechModels::fileURL(const LocalSpeechModel& model) const {
    return m_directory + QLatin1Char('/') + model.installedName();
}

// The checksum in the name keeps bytes of a different model file from being resumed. Lying in the
// same folder as the installed file lets the final rename replace it in one step.
QString LocalSpeechModels::partialURL(const LocalSpeechModel& model) const {
    return m_directory + QStringLiteral("/.") + model.installedName() + QStringLiteral(".partial");
}

// lstat does not follow links, so a link under this name counts as 0 bytes, as does a missing
// file.
std::int64_t LocalSpeechModels::partialBytes(const LocalSpeechModel& model) const {
    struct stat st {};
    if (::lstat(native(partialURL(model)).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

// Proves one file, or trusts the earlier proof when the identity is unchanged. It blocks while
// hashing, so it is called only from work on the store's queue.
QString LocalSpeechModels::verifiedFileNow(const LocalSpeechModel& model, const std::stop_token& stop) {
    SpeechFiles::directory(m_directory, false);
    const QString path = fileURL(model);
    const auto identity = SpeechFiles::identity(path);
    if (!identity) {
        std::lock_guard lock(m_mutex);
        m_verified.remove(model.id);
        throw LocalSpeechError(Kind::modelNotInstalled);
    }
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_verified.constFind(model.id);
        if (it != m_verified.constEnd() && *it == *identity) return path;
        // Forgotten before the new check starts, so a failure or a stop below leaves no old proof
        // behind.
        m_verified.remove(model.id);
    }
    ++m_fileHashes;
    const SpeechFileIdentity proven = SpeechFiles::verify(path, model, stop);
    // A matching checksum is not enough: the header must pass too, and only then is the identity
    // recorded.
    if (!SpeechFiles::isMultilingualGGML(path)) throw LocalSpeechError::verificationFailed(model.fileName);
    std::lock_guard lock(m_mutex);
    m_verified.insert(model.id, proven);
    return path;
}

// The model is taken by value because the coroutine may outlive the caller's object. The work
// captures the store itself, which must stay alive until the task ends.
QCoro::Task<QString> LocalSpeechModels::verifiedFile(LocalSpeechModel model, std::stop_token stop) {
    auto work0 = [this, model, stop] { return verifiedFileNow(model, stop); };
    co_return co_await m_queue->run(std::move(work0));
}

QCoro::Task<QString> LocalSpeechModels::verifiedModelFile(std::optional<LocalSpeechModel> model, std::stop_token stop) {
    // The selection is copied once here, so a later select() does not change which model this call
    // is about.
    const LocalSpeechModel record = model ? *model : selectedModel();
    co_return co_await verifiedFile(record, stop);
}

QCoro::Task<LocalSpeechModelAvailability> LocalSpeechModels::availability(std::optional<LocalSpeechModel> model,
                                                                          std::stop_token stop) {
    const LocalSpeechModel record = model ? *model : selectedModel();
    auto work1 = [this, record, stop]() -> LocalSpeechModelAvailability {
        // While this very model is downloading, the answer is the partial file's current length,
        // without hashing anything.
        if (downloadingModel() == record) return LocalSpeechModelAvailability::partial(partialBytes(record));
        try {
            verifiedFileNow(record, stop);
            return LocalSpeechModelAvailability::ready();
        } catch (const LocalSpeechError& error) {
            // A missing installed file is a normal state, not an invalid one. Any bytes in the
            // partial file turn it into "partial", so the user can see that a download may
            // continue.
            if (error.kind() == Kind::modelNotInstalled) {
                const std::int64_t partial = partialBytes(record);
                return partial > 0 ? LocalSpeechModelAvailability::partial(partial)
                                   : LocalSpeechModelAvailability::notInstalled();
            }
            return LocalSpeechModelAvailability::invalid(error.description());
        } catch (const CancelledError&) {
            // A stop says nothing about the file, so it must reach the caller instead of becoming
            // "invalid".
            throw CancelledError();
        } catch (const Error& error) {
            return LocalSpeechModelAvailability::invalid(error.description());
        }
    };
    co_return co_await m_queue->run(std::move(work1));
}

void LocalSpeechModels::clearDownloading() {
    std::lock_guard lock(m_mutex);
    m_downloading.reset();
}

// Flushing the folder makes renames and removals in it last through a power loss. It is best
// effort: a failure is ignored because the change itself has already happened.
void LocalSpeechModels::syncFolder() const {
    const int fd = ::open(native(m_directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QCoro::Task<QString> LocalSpeechModels::download(std::optional<LocalSpeechModel> model, LocalSpeechProgressCallback progress,
                                                 std::stop_token stop) {
    const LocalSpeechModel record = model ? *model : selectedModel();
    if (!inCatalog(record)) throw LocalSpeechError(Kind::invalidCatalog);
    // Caps the count at the model's size, so the reported fraction stays at or below 1 even if the
    // file is longer. An empty callback is accepted.
    const auto report = [progress, total = record.bytes](std::int64_t bytes) {
        if (progress) progress(LocalSpeechDownloadProgress{std::min(bytes, total), total});
    };

    // Steps before the transport, on the store's queue. Empty result: go on downloading.
    auto work2 = [this, record, stop, report]() -> std::optional<QString> {
        {
            // Refuses a second download early, before it spends time on hashing.
            std::lock_guard lock(m_mutex);
            if (m_downloading) throw LocalSpeechError(Kind::busy);
        }
        wait::throwIfStopped(stop);
        SpeechFiles::directory(m_directory, false);
        try {
            // A proven file ends the download at once with full progress. A missing or damaged one
            // falls through, and the later rename replaces whatever is there.
            QString path = verifiedFileNow(record, stop);
            report(record.bytes);
            return path;
        } catch (const CancelledError&) {
            throw;
        } catch (const std::exception&) {}
        // For the 77691713-byte model the volume must have 233075139 bytes free. Bytes already in
        // the partial file are not subtracted.
        const auto available = freeSpace(m_directory);
        // Three times the whole model: room for the partial file, the installed one and headroom.
        if (available && *available < 3 * record.bytes) throw LocalSpeechError(Kind::insufficientSpace);
        std::lock_guard lock(m_mutex);
        // Testing and setting under one lock lets at most one caller claim the download.
        if (m_downloading) throw LocalSpeechError(Kind::busy);
        m_downloading = record;
        return std::nullopt;
    };
    const std::optional<QString> already = co_await m_queue->run(std::move(work2));
    if (already) co_return *already;

    // Releases the claim on return, on an exception, or when the coroutine is destroyed. It is
    // created only after the claim succeeded; any earlier, a call refused as busy would clear the
    // claim of the running download.
    struct Clear {
        LocalSpeechModels* store;
        ~Clear() { store->clearDownloading(); }
    } clear{this};

    // Starts the progress at the bytes kept from an earlier attempt, before the transport delivers
    // anything.
    report(partialBytes(record));
    const QString partial = partialURL(record);
    const LocalSpeechModelTransport::Progress transportProgress = report;
    // Awaited outside the queue, so availability checks and file proofs can run during a long
    // transfer.
    co_await m_transport->download(record, partial, transportProgress, stop);
    wait::throwIfStopped(stop);

    auto work3 = [this, record, stop]() -> QString {
        const QString partial = partialURL(record);
        // Only the owner may read and write the file. A rename keeps the mode, so the installed
        // file has it as well.
        if (::chmod(native(partial).constData(), 0600) != 0)
            throw LocalSpeechError::unsafeFile(SpeechFiles::lastComponent(partial));
        ++m_fileHashes;
        SpeechFileIdentity proven;
        try {
            proven = SpeechFiles::verify(partial, record, stop);
            if (!SpeechFiles::isMultilingualGGML(partial)) throw LocalSpeechError::verificationFailed(record.fileName);
        } catch (const CancelledError&) {
            // A stop keeps the complete partial file, so the next attempt need not fetch it again.
            // The other failures below delete it, because resuming after wrong bytes could never
            // give the right checksum.
            throw CancelledError();
        } catch (const std::exception&) {
            ::unlink(native(partial).constData());
            throw LocalSpeechError(Kind::integrityMismatch);
        }
        const QString installed = fileURL(record);
        // Within one folder the rename replaces an older file in a single step, so readers find
        // either the old file or the new one.
        if (::rename(native(partial).constData(), native(installed).constData()) != 0)
            throw LocalSpeechError(Kind::downloadFailed);
        syncFolder();
        {
            std::lock_guard lock(m_mutex);
            m_verified.remove(record.id);
        }
        const auto now = SpeechFiles::identity(installed);
        // A rename may move the file's change time forward, so full equality could fail for the
        // very file just hashed. Device, inode, size and modification time must match exactly,
        // while the change time may only be the same or later.
        if (now && now->device == proven.device && now->inode == proven.inode && now->size == proven.size
            && now->modified == proven.modified && now->changed >= proven.changed) {
            std::lock_guard lock(m_mutex);
            m_verified.insert(record.id, *now);
        }
        // Returns at once if the identity was recorded above; otherwise the installed file is
        // hashed afresh.
        return verifiedFileNow(record, stop);
    };
    co_return co_await m_queue->run(std::move(work3));
}

// Removes the name itself, so a link goes and its target stays. A missing entry counts as removed,
// while a folder or special file is refused.
void LocalSpeechModels::removeEntry(const QString& path) const {
    const QString name = SpeechFiles::lastComponent(path);
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) {
        if (errno == ENOENT) return;
        throw LocalSpeechError::unsafeFile(name);
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) throw LocalSpeechError::unsafeFile(name);
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT) throw LocalSpeechError::unsafeFile(name);
}

QCoro::Task<> LocalSpeechModels::remove(LocalSpeechModel model) {
    auto work4 = [this, model] {
        // Downloads make their claim on this same queue, so none can start between this check and
        // the removals below.
        if (downloadingModel()) throw LocalSpeechError(Kind::busy);
        SpeechFiles::directory(m_directory, false);
        removeEntry(fileURL(model));
        removeEntry(partialURL(model));
        {
            std::lock_guard lock(m_mutex);
            m_verified.remove(model.id);
        }
        syncFolder();
    };
    co_await m_queue->run(std::move(work4));
}

// Lists only real folders whose names match, sorted. A plain file or a link called ".install-x" is
// left out, and so it is never removed as a retired model.
QStringList LocalSpeechModels::legacyEntries() const {
    QStringList names = QDir(m_directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    QStringList result;
    for (const QString& name : names) {
        if (name != QString::fromLatin1(legacyModelFolder) && !name.startsWith(QStringLiteral(".install-"))
            && !name.startsWith(QStringLiteral(".replaced-")))
            continue;
        struct stat st {};
        if (::lstat(native(m_directory + QLatin1Char('/') + name).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            result.append(name);
    }
    return result;
}

// Adds up file lengths at every depth, hidden files included. Links are skipped, so nothing
// outside the folder is counted.
std::int64_t LocalSpeechModels::entryBytes(const QString& name) const {
    std::int64_t total = 0;
    QDirIterator it(m_directory + QLatin1Char('/') + name, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink() && info.isFile()) total += info.size();
    }
    return total;
}

QCoro::Task<std::int64_t> LocalSpeechModels::legacyBytes() {
    auto work5 = [this] {
        std::int64_t total = 0;
        for (const QString& name : legacyEntries()) total += entryBytes(name);
        return total;
    };
    co_return co_await m_queue->run(std::move(work5));
}

QCoro::Task<std::int64_t> LocalSpeechModels::removeLegacyModels() {
    auto work6 = [this] {
        if (downloadingModel()) throw LocalSpeechError(Kind::busy);
        bool installed = false;
        // One proven model is enough, so the search ends at the first. The empty stop token means
        // this check cannot be cancelled.
        for (const auto& model : m_catalog) {
            try {
                verifiedFileNow(model, {});
                installed = true;
                break;
            } catch (const std::exception&) {}
        }
        // The retired model stays until a current one can take its place.
        if (!installed) throw LocalSpeechError(Kind::modelNotInstalled);
        std::int64_t total = 0;
        for (const QString& name : legacyEntries()) {
            // Measured before the removal, since afterwards there is nothing left to count.
            const std::int64_t size = entryBytes(name);
            QDir entry(m_directory + QLatin1Char('/') + name);
            if (!entry.removeRecursively()) throw FileError(QStringLiteral("Could not remove the retired speech model."), errno);
            total += size;
        }
        syncFolder();
        return total;
    };
    co_return co_await m_queue->run(std::move(work6));
}

} // namespace vellora
