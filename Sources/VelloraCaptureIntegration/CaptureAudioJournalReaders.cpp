// The static readers of a voice-session folder: recovery and ownership
// leases, checkpoint validation, range digests and WAV export.
#include "VelloraCaptureIntegration/CaptureAudioJournal.h"

#include "VelloraCaptureIntegration/CaptureJournalSource.h"
#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSupport/Error.h"

#include "VelloraSupport/Sha256.h"

#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

using files::Descriptor;
using files::nativePath;
using files::throwFileError;

namespace {

constexpr qint64 chunkBytes = 1'048'576;
// Exclusive: metadata of 4,095 bytes is accepted and 4,096 is refused.
constexpr qint64 metadataLimit = 4'096;

[[noreturn]] void refuse(const char* sentence) { throw VoiceCaptureError(QString::fromUtf8(sentence)); }

bool isRegularDescriptor(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// For one second of audio, dataLength is 48,000: offset 4 receives 48,036 and offset 40 receives
// 48,000. The numbers are stored little-endian whatever the host's byte order.
QByteArray waveHeader(quint32 dataLength) {
    QByteArray header(44, '\0');
    char* p = header.data();
    auto put32 = [&](int offset, quint32 value) { qToLittleEndian<quint32>(value, p + offset); };
    auto put16 = [&](int offset, quint16 value) { qToLittleEndian<quint16>(value, p + offset); };
    std::memcpy(p, "RIFF", 4);
    put32(4, 36 + dataLength);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    put32(16, 16);
    // PCM, one channel, 24,000 samples a second; 2 bytes a sample make the 48,000 bytes a second
    // and the block size of 2 below.
    put16(20, 1);
    put16(22, 1);
    put32(24, 24'000);
    put32(28, 48'000);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(p + 36, "data", 4);
    put32(40, dataLength);
    return header;
}

// Copies and hashes the range in one pass, so that an expected digest is compared with the very
// bytes exported. The path is returned only after the file has been filled, synced and closed.
QString writeWave(const QString& directory, qint64 startByte, qint64 endByte, const std::optional<QString>& expected) {
    const qint64 length = endByte - startByte;
    const QString sourcePath = journalsource::sourcePath(directory);
    Descriptor input = journalsource::open(directory);
    if (::lseek(input.get(), static_cast<off_t>(startByte), SEEK_SET) < 0)
        throwFileError(QStringLiteral("Could not read the saved recording"), sourcePath, errno);

    const QString exportPath = directory + QStringLiteral("/audio-")
                               + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".wav");
    const QByteArray exportNative = nativePath(exportPath);
    Descriptor output(::open(exportNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!output.isOpen()) refuse("Could not create voice data. Check free space and permissions.");
    try {
        // The header can go first because the length is known; a source that ends early is refused
        // below, so no finished export promises more data than it holds.
        voicefiles::writeAll(output.get(), waveHeader(static_cast<quint32>(length)), exportPath);
        Sha256 hash;
        QByteArray buffer;
        qint64 remaining = length;
        while (remaining > 0) {
            const qint64 want = std::min(remaining, chunkBytes);
            if (buffer.size() < want) buffer.resize(want);
            const qint64 got = voicefiles::readSome(input.get(), buffer.data(), want, sourcePath);
            if (got == 0) refuse("The recording ended before its checkpoint.");
            // A read may return fewer bytes than asked, so only the bytes received are hashed and
            // written, and the loop asks for the rest.
            const QByteArrayView piece(buffer.constData(), got);
            hash.add(piece);
            voicefiles::writeAll(output.get(), piece, exportPath);
            remaining -= got;
        }
        // The expected text is lowered so that its letter case does not matter. A mismatch is
        // known only after the copy, and throws into the handler that removes the export.
        if (expected && hash.peekHex() != expected->toLower())
            refuse("The saved utterance checksum does not match. Its source was kept.");
        if (::fsync(output.get()) != 0) throwFileError(QStringLiteral("Could not synchronize the export"), exportPath, errno);
        // Closed explicitly so that an error from close() is seen and still leads to the file's
        // removal.
        if (output.reset() != 0) throwFileError(QStringLiteral("Could not close the export"), exportPath, errno);
    } catch (...) {
        output.reset();
        ::unlink(exportNative.constData());
        throw;
    }
    return exportPath;
}

// The export of writeWave as bytes in memory: the same header, range and
// checks, with no file written, synchronised or read back.
QByteArray readWave(const QString& directory, qint64 startByte, qint64 endByte, const std::optional<QString>& expected) {
    const qint64 length = endByte - startByte;
    const QString sourcePath = journalsource::sourcePath(directory);
    Descriptor input = journalsource::open(directory);
    if (::lseek(input.get(), static_cast<off_t>(startByte), SEEK_SET) < 0)
        throwFileError(QStringLiteral("Could not read the saved recording"), sourcePath, errno);
    const QByteArray header = waveHeader(static_cast<quint32>(length));
    // Left uninitialized because the header and the loop fill every byte before the return. A
    // range of 48,000 bytes gives an array of 48,044, with audio starting at 44.
    QByteArray bytes(header.size() + length, Qt::Uninitialized);
    std::copy(header.cbegin(), header.cend(), bytes.begin());
    Sha256 hash;
    qint64 at = header.size();
    while (at < bytes.size()) {
        const qint64 want = std::min(bytes.size() - at, chunkBytes);
        const qint64 got = voicefiles::readSome(input.get(), bytes.data() + at, want, sourcePath);
        if (got == 0) refuse("The recording ended before its checkpoint.");
        hash.add(QByteArrayView(bytes.constData() + at, got));
        at += got;
    }
    if (expected && hash.peekHex() != expected->toLower())
        refuse("The saved utterance checksum does not match. Its source was kept.");
    return bytes;
}

} // namespace

namespace journalsource {

QString sourcePath(const QString& directory) { return directory + QStringLiteral("/source.pcm"); }
QString checkpointPath(const QString& directory) { return directory + QStringLiteral("/capture.json"); }

Descriptor open(const QString& directory) {
    const QString path = sourcePath(directory);
    PrivateVoiceFiles::regular(path);
    // The name was checked before the open and could have changed since, so the opened descriptor
    // is checked once more.
    Descriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen() || !isRegularDescriptor(fd.get())) refuse("The saved recording could not be opened.");
    return fd;
}

// Moves the descriptor's file offset and leaves it at endByte, so no other reader may use the same
// descriptor meanwhile. An empty range yields the digest of no bytes.
QString digestRange(int fd, qint64 startByte, qint64 endByte, const QString& path) {
    if (::lseek(fd, static_cast<off_t>(startByte), SEEK_SET) < 0)
        throwFileError(QStringLiteral("Could not read the saved recording"), path, errno);
    Sha256 hash;
    QByteArray buffer;
    qint64 remaining = endByte - startByte;
    while (remaining > 0) {
        const qint64 want = std::min(remaining, chunkBytes);
        if (buffer.size() < want) buffer.resize(want);
        const qint64 got = voicefiles::readSome(fd, buffer.data(), want, path);
        if (got == 0) refuse("The recording ended before its checkpoint.");
        hash.add(QByteArrayView(buffer.constData(), got));
        remaining -= got;
    }
    return hash.peekHex();
}

QString rangeDigest(const QString& directory, qint64 startByte, qint64 endByte) {
    Descriptor fd = open(directory);
    return digestRange(fd.get(), startByte, endByte, sourcePath(directory));
}

} // namespace journalsource

std::shared_ptr<CaptureRecoveryLease> CaptureAudioJournal::acquireRecovery(const QString& directory) {
    PrivateVoiceFiles::directory(directory);
    const QString path = journalsource::sourcePath(directory);
    PrivateVoiceFiles::regular(path);
    Descriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen() || !isRegularDescriptor(fd.get())) refuse("The saved recording could not be opened.");
    // The writer holds this same lock while its journal is open, so the attempt then fails at once
    // instead of waiting. flock belongs to the open file description, which makes a journal in the
    // same process conflict too.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        refuse("This session is still recording or processing in another window. Finish it there before recovering it.");
    // With the lease held no journal writes here, so a checkpoint's temporary
    // file is one that a killed writer left behind.
    PrivateVoiceFiles::sweepTemporaryFiles(directory);
    // The lease takes over the descriptor; without release() the local handle would close it on
    // return and drop the lock.
    return std::make_shared<CaptureRecoveryLease>(fd.release());
}

// Ownership lies in the lock, not in the file's existence: the file stays behind after release and
// is opened again by the next owner.
std::shared_ptr<CaptureRecoveryLease> CaptureAudioJournal::acquireSessionOwnership(const QString& directory) {
    PrivateVoiceFiles::directory(directory);
    const QString path = directory + QStringLiteral("/.talk-owner.lock");
    const QByteArray native = nativePath(path);
    // O_NONBLOCK keeps the open from waiting on a special file under this name; the fstat check
    // then refuses it.
    Descriptor fd(::open(native.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen()) refuse("Could not open Talk session ownership.");
    struct stat opened {};
    // The file must have a single link and belong to the current user. fchmod is needed because
    // the mode given to open() applies only when the file is created.
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1 || opened.st_uid != ::geteuid()
        || ::fchmod(fd.get(), 0600) != 0)
        refuse("Talk session ownership is not a private regular file.");
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        refuse("This Talk session is active in another window. Finish it there before resuming it.");
    // The lock is on an inode, not a name. If the name had moved from inode 10 to 11 before the
    // lock, this process would hold 10 while another could lock 11, and both would own the
    // session.
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino
        || ::fsync(fd.get()) != 0)
        refuse("Talk session ownership changed while opening it.");
    // Syncing the folder makes a newly created directory entry durable; syncing the file alone
    // need not do that.
    Descriptor dir(::open(nativePath(directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.isOpen() || ::fsync(dir.get()) != 0) refuse("Could not synchronize Talk session ownership.");
    return std::make_shared<CaptureRecoveryLease>(fd.release());
}

// Checks the structure, then the values, then, if verify is set, the digest over all committed
// audio. Without verify the audio is not read, so a changed recording goes unnoticed here.
CaptureAudioCheckpoint CaptureAudioJournal::readCheckpoint(const QString& directory, const QUuid& sessionID, bool verify) {
    PrivateVoiceFiles::directory(directory);
    const QString path = journalsource::checkpointPath(directory);
    PrivateVoiceFiles::regular(path);
    struct stat info {};
    if (::lstat(nativePath(path).constData(), &info) != 0 || info.st_size >= metadataLimit)
        refuse("Recording metadata exceeds its expected size.");
    Descriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) throwFileError(QStringLiteral("Could not open recording metadata"), path, errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        refuse("Voice data is not a regular file. The original was kept.");
    // Read one byte past the limit, so that a file grown since the check is refused too.
    QByteArray json(metadataLimit + 1, '\0');
    qint64 total = 0;
    while (total < json.size()) {
        const qint64 got = voicefiles::readSome(fd.get(), json.data() + total, json.size() - total, path);
        if (got == 0) break;
        total += got;
    }
    if (total >= metadataLimit) refuse("Recording metadata exceeds its expected size.");
    // Drops the unread zero padding, so the decoder sees only the file's own bytes.
    json.truncate(total);

    const CaptureAudioCheckpoint checkpoint = CaptureAudioCheckpoint::decode(json);
    // The null check matters because a default QUuid is null, and a checkpoint holding a null
    // identifier would otherwise match a null sessionID.
    const bool valid = checkpoint.version == 1 && !sessionID.isNull() && checkpoint.sessionID == sessionID
                       && checkpoint.bytes >= 0 && checkpoint.bytes <= maximumBytes && checkpoint.bytes % 2 == 0
                       && PrivateVoiceFiles::isDigestText(checkpoint.sha256)
                       && CaptureAudioCheckpoint::isStorableLanguage(checkpoint.language);
    if (!valid) refuse("This recording checkpoint could not be validated. Its source was kept.");

    const QString source = journalsource::sourcePath(directory);
    PrivateVoiceFiles::regular(source);
    // Only the first checkpoint.bytes bytes are digested, so audio written after the last
    // checkpoint does not cause a mismatch.
    if (verify && PrivateVoiceFiles::digest(source, checkpoint.bytes) != checkpoint.sha256)
        refuse("The saved audio checksum does not match. Its source was kept.");
    return checkpoint;
}

// Reads the committed audio once in full to verify it and then the range again, so a range is
// digested only after the recording has matched its checkpoint.
QString CaptureAudioJournal::savedRangeSHA256(const QString& directory, const QUuid& sessionID, qint64 startByte,
                                              qint64 endByte) {
    const CaptureAudioCheckpoint checkpoint = readCheckpoint(directory, sessionID, true);
    if (!isValidRange(startByte, endByte, checkpoint.bytes)) refuse("The utterance is outside its saved audio boundary.");
    return journalsource::rangeDigest(directory, startByte, endByte);
}

QString CaptureAudioJournal::wave(const QString& directory, const QUuid& sessionID, std::optional<qint64> lastSeconds) {
    return wave(directory, readCheckpoint(directory, sessionID, true), lastSeconds);
}

QString CaptureAudioJournal::wave(const QString& directory, const CaptureAudioCheckpoint& checkpoint,
                                  std::optional<qint64> lastSeconds) {
    if (checkpoint.bytes < 1) refuse("No audio was saved for this session.");
    qint64 window = maximumBytes;
    // Clamped before multiplying, so a huge value cannot overflow: 0 or less means one second, and
    // 1,800 seconds or more means 86,400,000 bytes, the maximum.
    if (lastSeconds) window = *lastSeconds < 1 ? 48'000 : std::min<qint64>(*lastSeconds, 1'800) * 48'000;
    // With 100,000 bytes saved and a one-second window, the export is [52,000, 100,000); a
    // recording shorter than the window is exported whole.
    const qint64 start = checkpoint.bytes < window ? 0 : checkpoint.bytes - window;
    return writeWave(directory, start, checkpoint.bytes, std::nullopt);
}

QString CaptureAudioJournal::wave(const QString& directory, const QUuid& sessionID, qint64 startByte, qint64 endByte,
                                  const std::optional<QString>& expectedSHA256) {
    const CaptureAudioCheckpoint checkpoint = readCheckpoint(directory, sessionID, true);
    if (!isValidRange(startByte, endByte, checkpoint.bytes)) refuse("The utterance is outside its saved audio boundary.");
    if (expectedSHA256 && !PrivateVoiceFiles::isDigestText(*expectedSHA256)) refuse("The saved utterance checksum is invalid.");
    return writeWave(directory, startByte, endByte, expectedSHA256);
}

// Verification and export are separate reads; a caller that passes expectedSHA256 also has the
// second read checked.
QByteArray CaptureAudioJournal::waveBytes(const QString& directory, const QUuid& sessionID, qint64 startByte, qint64 endByte,
                                          const std::optional<QString>& expectedSHA256) {
    const CaptureAudioCheckpoint checkpoint = readCheckpoint(directory, sessionID, true);
    if (!isValidRange(startByte, endByte, checkpoint.bytes)) refuse("The utterance is outside its saved audio boundary.");
    if (expectedSHA256 && !PrivateVoiceFiles::isDigestText(*expectedSHA256)) refuse("The saved utterance checksum is invalid.");
    return readWave(directory, startByte, endByte, expectedSHA256);
}

} // namespace vellora
