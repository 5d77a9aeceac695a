/*
 * Decides whether a file on disk may be used for local speech and refuses it by throwing. Reading
 * starts by walking the parent folder, opening the file without following a link, and checking the
 * open descriptor. The hash check and the header check both begin with that open, while the
 * identity lookup only stats the path. No state is kept between calls; the identity a full hash
 * returns can be compared with a later lookup.
 */
#include "VelloraSpeechIntegration/SpeechFiles.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"
#include "VelloraSupport/Sha256.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace vellora {

namespace SpeechFiles {
namespace {

// One 64-bit count holds both parts until the year 2262; 5 s and 7 ns give 5000000007.
std::int64_t nanos(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + static_cast<std::int64_t>(t.tv_nsec);
}

// The status-change time is kept beside the modification time because a program can set the latter
// back, and doing so updates the former.
SpeechFileIdentity identityOf(const struct stat& st) {
    return {static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
            nanos(st.st_mtim), nanos(st.st_ctim)};
}

// A slash at index 0 means the parent is the root: "/a" gives "/", and "/a/b" gives "/a".
QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return QStringLiteral("/");
    return path.left(slash);
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

} // namespace

// Trailing slashes go first, so "/a/b//" gives "b"; the root alone gives an empty name.
QString lastComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

void directory(const QString& path, bool create) {
    if (!path.startsWith(QLatin1Char('/'))) throw LocalSpeechError::unsafeFile(lastComponent(path));
    // Empty parts are skipped, so doubled or trailing slashes are accepted, while "." and ".." are
    // refused before the walk begins.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QStringLiteral(".") || part == QStringLiteral("..")) throw LocalSpeechError::unsafeFile(lastComponent(path));
    }
    // Every folder from the root down must be a real folder: a link could
    // point a model or a job at another user's files.
    files::PrivateFolderPolicy policy;
    policy.walkParents = true;
    policy.linkWalkTop = QStringLiteral("/");
    policy.create = create;
    policy.raise = [](const files::FolderFault& fault) { throw LocalSpeechError::unsafeFile(lastComponent(fault.path)); };
    files::preparePrivateFolder(path, policy);
}

SpeechFileHandle openRead(const QString& path) {
    directory(parentOf(path), false);
    const QString name = lastComponent(path);
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer. O_NOFOLLOW covers only
    // the last component, which is why the folders above are checked first.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw LocalSpeechError::unsafeFile(name);
    SpeechFileHandle handle(fd, 0);
    struct stat st {};
    // The checks ask the descriptor, not the path, so they describe the file that was really
    // opened. A link count above 1 means the same content can be changed under another name.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) throw LocalSpeechError::unsafeFile(name);
    return SpeechFileHandle(handle.release(), static_cast<std::int64_t>(st.st_size));
}

std::optional<SpeechFileIdentity> identity(const QString& path) {
    struct stat st {};
    if (::lstat(encoded(path).constData(), &st) != 0) {
        // Only a missing entry counts as absent; a refused permission, for example, throws. lstat
        // does not follow a link, so a link fails the regular-file test below.
        if (errno == ENOENT) return std::nullopt;
        throw LocalSpeechError::unsafeFile(lastComponent(path));
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) throw LocalSpeechError::unsafeFile(lastComponent(path));
    return identityOf(st);
}

// Hashes the file between two stats of the descriptor, then stats the path as well. All three
// identities must agree: the second shows a change during the read, the third a path that now
// names another file.
SpeechFileIdentity verify(const QString& path, const LocalSpeechModel& model, std::stop_token stop) {
    SpeechFileHandle handle = openRead(path);
    const auto damaged = [&] { return LocalSpeechError::verificationFailed(model.fileName); };
    struct stat first {};
    if (::fstat(handle.fd(), &first) != 0 || static_cast<std::int64_t>(first.st_size) != model.bytes) throw damaged();

    Sha256 hash;
    constexpr std::int64_t chunkLimit = 1048576;
    std::int64_t remaining = model.bytes;
    // Each pass takes at most 1 MiB, so 2500000 bytes are read as 1048576, 1048576 and 402848. The
    // stop is looked at once per chunk.
    while (remaining > 0) {
        if (stop.stop_requested()) throw CancelledError();
        // One chunk at a time, released before the next: a 148 MB model never sits in memory.
        std::vector<char> chunk(static_cast<std::size_t>(std::min(chunkLimit, remaining)));
        std::size_t filled = 0;
        while (filled < chunk.size()) {
            const ssize_t got = ::read(handle.fd(), chunk.data() + filled, chunk.size() - filled);
            if (got < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN) continue;
                throw FileError(QStringLiteral("Could not read the speech model file."), errno);
            }
            // End of file before the expected count means the file shrank after the size check.
            if (got == 0) throw damaged();
            filled += static_cast<std::size_t>(got);
        }
        hash.add(QByteArrayView(chunk.data(), static_cast<qsizetype>(chunk.size())));
        remaining -= static_cast<std::int64_t>(chunk.size());
    }
    // The loop stops at exactly model.bytes, so one more byte is requested to notice a file that
    // has grown.
    char extra = 0;
    ssize_t grown = 0;
    do {
        grown = ::read(handle.fd(), &extra, 1);
    } while (grown < 0 && errno == EINTR);
    if (grown > 0) throw damaged();

    struct stat second {
    }, third{};
    if (::fstat(handle.fd(), &second) != 0 || ::lstat(encoded(path).constData(), &third) != 0) throw damaged();
    const SpeechFileIdentity a = identityOf(first), b = identityOf(second), c = identityOf(third);
    if (!(a == b) || !(a == c)) throw damaged();
    const QString digest = hash.peekHex();
    // The comparison is exact, including letter case, so the model's digest must be written the
    // way peekHex() writes it.
    if (digest != model.sha256) throw damaged();
    return b;
}

bool isMultilingualGGML(const QString& path) {
    SpeechFileHandle handle = openRead(path);
    if (handle.size() < 1024) return false;
    unsigned char header[8] = {};
    std::size_t filled = 0;
    while (filled < sizeof header) {
        const ssize_t got = ::read(handle.fd(), header + filled, sizeof header - filled);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw FileError(QStringLiteral("Could not read the speech model file."), errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled < sizeof header) return false;
    // "ggml" as a little-endian 32-bit magic, then the vocabulary size of the multilingual models.
    if (header[0] != 0x6C || header[1] != 0x6D || header[2] != 0x67 || header[3] != 0x67) return false;
    // Built byte by byte, so the host's byte order does not matter: 99 CA 00 00 gives 0xCA99,
    // which is 51865.
    const std::uint32_t vocabulary = static_cast<std::uint32_t>(header[4]) | (static_cast<std::uint32_t>(header[5]) << 8)
                                     | (static_cast<std::uint32_t>(header[6]) << 16)
                                     | (static_cast<std::uint32_t>(header[7]) << 24);
    return vocabulary == 51865;
}

} // namespace SpeechFiles
} // namespace vellora
