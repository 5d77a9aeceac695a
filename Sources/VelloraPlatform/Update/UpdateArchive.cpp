/*
 * Takes a downloaded file from raw bytes to an installation tree in two steps that must run in
 * order. verifyArchive checks the bytes against the feed item without parsing them as a ZIP;
 * extractArchive does not repeat that, and relies on its caller for it. Extraction writes entry by
 * entry while collecting the file names, then compares them with the marker inside the new tree. A
 * failure leaves the partial tree behind, so the caller removes the folder around it.
 */
#include "VelloraPlatform/Update/UpdateArchive.h"

#include "VelloraPlatform/Update/InstalledPrefix.h"
#include "VelloraPlatform/Update/UpdateError.h"
#include "VelloraSupport/Sha256.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <memory>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace vellora::update {

namespace {

[[noreturn]] void unverified() {
    throw UpdaterError(UpdaterError::verificationFailed, QStringLiteral("The downloaded update could not be verified."));
}

[[noreturn]] void unextractable() {
    throw UpdaterError(UpdaterError::extractionFailed, QStringLiteral("The update’s contents could not be verified."));
}

// zip_discard() closes the archive without writing anything back.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// "a/b/c" or "a/b/" for a folder: no leading "/", no empty, "." or ".." part.
bool safeRelativePath(const QString& name, bool folder) {
    QString path = name;
    // Drops the final slash, which would otherwise split into an empty last part: "a/b/" is
    // checked as "a/b", and a lone "/" becomes empty and is refused.
    if (folder) path.chop(1);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))) return false;
    for (const auto& part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    return true;
}

// Goes down one part at a time, checking each with lstat() so that a link or file standing where a
// folder belongs is refused. An existing folder is accepted, because a file entry may already have
// created it before its own entry comes up.
void makeFolders(const QString& tree, const QString& relative) {
    QString path = tree;
    for (const auto& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        struct stat status {};
        const QByteArray native = QFile::encodeName(path);
        if (::lstat(native.constData(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) unextractable();
            continue;
        }
        // mkdir() applies the process umask to its mode, so chmod() sets 0755 exactly: under umask
        // 077 the folder would otherwise be 0700.
        if (::mkdir(native.constData(), 0755) != 0 || ::chmod(native.constData(), 0755) != 0) unextractable();
    }
}

} // namespace

// Hashes and signature state are fed from the same chunks in one pass, so both cover the same
// bytes and memory use stays at 1 MiB whatever the archive's length.
void verifyArchive(const QString& path, const UpdateItem& item, const QByteArray& publicKey) {
    if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES) unverified();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != item.length) unverified();
    Sha256 digest;
    crypto_sign_ed25519ph_state state;
    crypto_sign_ed25519ph_init(&state);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    while (true) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0) unverified();
        if (read == 0) break;
        total += read;
        digest.add(QByteArrayView(chunk.constData(), read));
        crypto_sign_ed25519ph_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()), read);
    }
    // Counted again because the file could have changed size since the check after opening.
    if (total != item.length || digest.peekHex() != item.sha256 || item.signature.size() != crypto_sign_BYTES) unverified();
    // libsodium takes a non-const signature pointer here, while the item is const, hence the copy.
    QByteArray signature = item.signature;
    if (crypto_sign_ed25519ph_final_verify(&state, reinterpret_cast<unsigned char*>(signature.data()),
                                           reinterpret_cast<const unsigned char*>(publicKey.constData()))
        != 0)
        unverified();
}

void extractArchive(const QString& archive, const QString& tree, const UpdateItem& item, const ArchiveLimits& limits) {
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) unextractable();
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 1 || count > limits.entries) unextractable();
    // mkdir() fails if the name exists, so extraction starts from an empty folder.
    if (::mkdir(QFile::encodeName(tree).constData(), 0755) != 0) unextractable();

    QSet<QString> files;
    qint64 total = 0;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            unextractable();
        const QString name = QString::fromUtf8(stat.name);
        const bool folder = name.endsWith(QLatin1Char('/'));
        if (!safeRelativePath(name, folder)) unextractable();
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip.get(), index, 0, &system, &attributes) != 0) unextractable();
        // Unix archivers keep the file mode in the upper 16 bits: 0x81ED0000 gives 0x81ED, octal
        // 0100755, a regular executable file. Entries from other systems get mode 0, which passes
        // the type check and ends as 0644.
        const mode_t mode = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : mode_t(0);
        const mode_t type = mode & S_IFMT;
        // A link, device or pipe is never part of an installation.
        if (type != 0 && type != (folder ? S_IFDIR : S_IFREG)) unextractable();
        if (folder) {
            makeFolders(tree, name);
            continue;
        }
        const qint64 size = qint64(stat.size);
        total += size;
        // Declared sizes are checked before the file is created; the write loop below then holds
        // the entry to its declared size.
        if (size > limits.entryBytes || total > limits.totalBytes) unextractable();
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) makeFolders(tree, name.left(slash));
        // One execute bit is enough for 0755: 0700 becomes 0755, while 0640 becomes 0644.
        const mode_t fileMode = (mode & 0111) ? 0755 : 0644;
        const QByteArray target = QFile::encodeName(tree + QLatin1Char('/') + name);
        // O_EXCL makes a second entry of the same name fail instead of overwriting the first.
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
        if (fd < 0) unextractable();
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(zip.get(), index, 0));
        qint64 written = 0;
        bool ok = entry != nullptr && ::fchmod(fd, fileMode) == 0;
        while (ok) {
            const zip_int64_t read = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (read < 0) ok = false;
            if (read <= 0) break;
            written += read;
            // An entry that unpacks to more than it declared stops here, before the surplus piece
            // is written.
            if (written > size) ok = false;
            // write() may take only part of the piece, so the loop resumes at `done` until the
            // rest is out.
            for (zip_int64_t done = 0; ok && done < read;) {
                const ssize_t n = ::write(fd, buffer.constData() + done, size_t(read - done));
                if (n <= 0)
                    ok = false;
                else
                    done += n;
            }
        }
        // Each file is flushed now, since the tree may later replace the installation and its
        // contents must be on disk by then. A short entry fails here as well.
        ok = ok && written == size && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) unextractable();
        files.insert(name);
    }

    const auto marker = InstallMarker::read(tree, UpdaterError::extractionFailed);
    QSet<QString> listed(marker.files.begin(), marker.files.end());
    listed.insert(InstallMarker::relativePath);
    // Ties the tree to the offer: if the item says build 35 and the marker 34, the tree is refused
    // although its signature held. The sets must match exactly, so neither an unlisted file nor a
    // listed but absent one gets through.
    if (marker.bundleID != item.bundleID || marker.version != item.version || marker.build != item.build
        || marker.architecture != item.architecture || listed != files || !files.contains(InstallMarker::program))
        unextractable();
}

} // namespace vellora::update
