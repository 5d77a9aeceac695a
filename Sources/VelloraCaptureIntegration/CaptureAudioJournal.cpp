/*
 * Appends audio to "source.pcm" while feeding the same bytes to a running SHA-256, then commits by
 * syncing the file and saving the new length and digest in "capture.json". The constructor locks
 * the file and writes a first checkpoint for zero bytes; append() commits as uncommitted audio
 * builds up, and finish() marks the input closed. m_bytes counts what was written and
 * m_committedBytes what the last checkpoint covers, so the first never falls below the second. A
 * storage error while recording sets m_failed, after which appends and checkpoints are refused.
 */
#include "VelloraCaptureIntegration/CaptureAudioJournal.h"

#include "VelloraCaptureIntegration/CaptureJournalSource.h"
#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSupport/Error.h"

#include "VelloraSupport/Sha256.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

using files::nativePath;
using files::throwFileError;

// A running SHA-256 whose state can be copied, so that a checkpoint digests
// everything appended so far without re-reading "source.pcm".
struct CaptureAudioJournal::Hash : Sha256 {};

namespace {

using journalsource::checkpointPath;
using journalsource::sourcePath;

[[noreturn]] void refuse(const char* sentence) { throw VoiceCaptureError(QString::fromUtf8(sentence)); }

} // namespace

// Offsets must be even because a sample takes 2 bytes. With 96,000 bytes committed, [48,000,
// 96,000) passes, while [1, 3), the empty [4, 4) and [0, 96,002) are refused.
bool CaptureAudioJournal::isValidRange(qint64 startByte, qint64 endByte, qint64 committed) {
    return startByte >= 0 && startByte < endByte && endByte <= maximumBytes && endByte <= committed && startByte % 2 == 0
           && endByte % 2 == 0;
}

CaptureAudioJournal::CaptureAudioJournal(const QString& directory, const QUuid& sessionID, const QString& language)
    : m_directory(directory), m_sessionID(sessionID), m_language(language), m_hash(std::make_unique<Hash>()) {
    // Refused before anything is created: a checkpoint whose language the
    // readers refuse could never be recovered.
    if (!CaptureAudioCheckpoint::isStorableLanguage(m_language))
        refuse("The recording language is not valid. Choose another language and record again.");
    PrivateVoiceFiles::directory(m_directory);
    struct stat info {};
    if (::lstat(nativePath(checkpointPath(m_directory)).constData(), &info) == 0)
        refuse("This session already contains a recording. Recover it from Sessions.");
    // O_EXCL makes the open fail on an existing "source.pcm", so earlier audio is not truncated or
    // overwritten even when its checkpoint is gone.
    const int fd =
        ::open(nativePath(sourcePath(m_directory)).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) refuse("Could not create voice data. Check free space and permissions.");
    m_file = fd;
    try {
        if (::flock(m_file, LOCK_EX | LOCK_NB) != 0) refuse("This recording is already open in another process.");
        std::lock_guard guard(m_lock);
        checkpoint(false);
    } catch (const std::exception& error) {
        m_log.error("Audio journal could not open: session=", Hashed(m_sessionID), " ",
                    ErrorValue(error, isVoiceCaptureError(error)));
        // The destructor does not run when a constructor throws, so the descriptor and its lock
        // are given up here.
        closeFile();
        throw;
    }
    m_log.info("Audio journal opened: session=", Hashed(m_sessionID), " language=", Public(m_language));
}

CaptureAudioJournal::~CaptureAudioJournal() { closeFile(); }

void CaptureAudioJournal::closeFile() noexcept {
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
}

// Callers hold m_lock. An error from the sync or the save leaves m_committedBytes at its former
// value, so committed ranges still end where the last successful checkpoint did.
CaptureAudioCheckpoint CaptureAudioJournal::checkpoint(bool inputClosed) {
    // The audio a checkpoint commits is on disk before the checkpoint that claims it.
    if (m_file >= 0 && ::fsync(m_file) != 0)
        throwFileError(QStringLiteral("Could not synchronize recorded audio"), sourcePath(m_directory), errno);
    CaptureAudioCheckpoint next;
    next.version = 1;
    next.sessionID = m_sessionID;
    next.language = m_language;
    next.bytes = m_bytes;
    next.sha256 = m_hash->peekHex();
    next.inputClosed = inputClosed;
    PrivateVoiceFiles::atomic(next.encode(), checkpointPath(m_directory));
    m_committedBytes = m_bytes;
    ++m_checkpoints;
    return next;
}

void CaptureAudioJournal::append(QByteArrayView chunk) {
    std::lock_guard guard(m_lock);
    if (m_closed || m_failed || m_file < 0) refuse("This recording is no longer accepting audio.");
    if (chunk.size() % 2 != 0 || m_bytes + chunk.size() > maximumBytes)
        refuse("The recording reached its 30-minute limit. Saved audio is available in Sessions.");
    if (chunk.isEmpty()) return;
    try {
        // The write goes to offset m_bytes; hash and count move on only after it succeeds, so both
        // describe the same audio.
        voicefiles::writeAllAt(m_file, chunk, m_bytes, sourcePath(m_directory));
        m_hash->add(chunk);
        m_bytes += chunk.size();
        // Two chunks of 30,000 bytes commit on the second: 60,000 are waiting, and the checkpoint
        // takes all of them, not just 48,000.
        if (m_bytes - m_committedBytes >= checkpointInterval) checkpoint(false);
    } catch (const std::exception& error) {
        // Bytes written by a failed write lie beyond the committed length and
        // are never read as audio.
        m_log.error("Audio journal write failed at ", Public(m_bytes), " bytes: session=", Hashed(m_sessionID), " ",
                    ErrorValue(error, false));
        m_failed = true;
        throw;
    }
}

CaptureAudioCheckpoint CaptureAudioJournal::forceCheckpoint() {
    std::lock_guard guard(m_lock);
    if (m_closed || m_failed || m_file < 0) refuse("This recording cannot save a new audio boundary.");
    try {
        return checkpoint(false);
    } catch (...) {
        m_failed = true;
        throw;
    }
}

// Digests the bytes on disk, since the running hash covers only the whole stream from byte 0. The
// bound is m_committedBytes, so audio still awaiting a checkpoint is refused.
QString CaptureAudioJournal::committedRangeSHA256(qint64 startByte, qint64 endByte) {
    std::lock_guard guard(m_lock);
    if (!isValidRange(startByte, endByte, m_committedBytes)) refuse("The utterance is outside its saved audio boundary.");
    return journalsource::rangeDigest(m_directory, startByte, endByte);
}

void CaptureAudioJournal::finish() {
    std::lock_guard guard(m_lock);
    // A repeated call, or one after abandon(), returns without writing a checkpoint.
    if (m_closed) return;
    if (m_failed) refuse("Recording storage failed. Recover its last saved checkpoint from Sessions.");
    try {
        checkpoint(true);
        const int fd = m_file;
        // Cleared before close(), so that neither the destructor nor a later abandon() closes the
        // same descriptor number again after an error.
        m_file = -1;
        if (fd >= 0 && ::close(fd) != 0)
            throwFileError(QStringLiteral("Could not close recorded audio"), sourcePath(m_directory), errno);
    } catch (const std::exception& error) {
        m_log.error("Audio journal close failed: session=", Hashed(m_sessionID), " ", ErrorValue(error, false));
        m_failed = true;
        throw;
    }
    m_closed = true;
    const double seconds = static_cast<double>(m_bytes) / 48'000.0;
    m_log.notice("Audio journal closed: session=", Hashed(m_sessionID), " bytes=", Public(m_bytes), " seconds=", Public(seconds),
                 " checkpoints=", Public(m_checkpoints));
}

// Audio past the last checkpoint stays in the file but uncommitted, and the saved inputClosed is
// left as it was.
void CaptureAudioJournal::abandon() noexcept {
    std::lock_guard guard(m_lock);
    if (!m_closed)
        m_log.error("Audio journal abandoned: session=", Hashed(m_sessionID), " committedBytes=", Public(m_committedBytes),
                    " writtenBytes=", Public(m_bytes));
    closeFile();
    m_closed = true;
}

qint64 CaptureAudioJournal::appendedBytes() const {
    std::lock_guard guard(m_lock);
    return m_bytes;
}

qint64 CaptureAudioJournal::committedBytes() const {
    std::lock_guard guard(m_lock);
    return m_committedBytes;
}

int CaptureAudioJournal::checkpointCount() const {
    std::lock_guard guard(m_lock);
    return m_checkpoints;
}

} // namespace vellora
