/*
 * Gives the cloud recording tests their shared ground: the exact refusal sentences, an account
 * identity, and helpers that turn an error into comparable text, picture a folder's contents, set
 * file modes and fill a journal with audio. A test can take a FileTree before and after a refused
 * call and compare the two.
 */
#pragma once

#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudRecordIntegration/CloudRecordJournal.h"
#include "VelloraCloudRecordIntegration/CloudRecordStorageError.h"

#include "CloudVoiceClientTests/CloudVoiceTestSupport.h"
#include "TestCases.h"
#include "TestSupport.h"
#include "VelloraCaptureIntegrationTests/CaptureTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace vellora::test::record {

inline const QString couldNotOpen =
    QStringLiteral("The saved cloud recording could not be opened. Its original files were kept.");
inline const QString otherAccount =
    QStringLiteral("This recording belongs to a different account or journal version. Its original files were kept.");
inline const QString redirected = QStringLiteral("Cloud recordings cannot use a redirected folder. Original files were kept.");
inline const QString notPrivate = QStringLiteral("Cloud recording storage must be a private folder owned by this user account.");
inline const QString tooLarge = QStringLiteral("Recording metadata exceeds its size limit. Original files were kept.");
inline const QString lockHeld = QStringLiteral("This recording is open in another window. Finish it there before recovering it.");
inline const QString needsRecovery =
    QStringLiteral("This recording needs storage recovery. Its original files were kept on this computer.");

// Another tenant gives a different account on the same service with the same user.
inline CloudVoiceIdentity identity(const QString& tenant = voice::tenantID) {
    return CloudVoiceIdentity(QStringLiteral("https://api.example.test/api/v1/"), ServiceConfiguration::developmentBundleID,
                              tenant, voice::userID);
}

// QUuid writes lower-case hex, which matters because the journal refuses upper-case IDs.
inline QString freshID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The sentence of the CloudRecordStorageError that `call` throws ("no
// error" when it returns, the type for any other error).
inline std::string storageFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const CloudRecordStorageError& error) {
        return error.message().toStdString();
    } catch (const std::exception& error) {
        // The prefix keeps an unexpected error from matching an expected sentence, even if its
        // text were the same.
        return std::string("other error: ") + error.what();
    }
    return "no error";
}

// Every entry below `folder`: its kind, mode and bytes (or link target), to
// show that a refusal changed nothing.
struct FileTree {
    struct Entry {
        unsigned mode = 0;
        QByteArray content;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::map<QString, Entry> entries;

    // Links are listed but not entered. The folder itself is no entry, so a change to its own mode
    // does not show. Keys are paths as built from `folder`, so compare trees taken with the same
    // spelling of it.
    static FileTree of(const QString& folder) {
        FileTree tree;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // lstat describes a link itself and not its target; if it fails, the zeroed struct
            // leaves mode 0.
            struct stat info {};
            ::lstat(QFile::encodeName(path).constData(), &info);
            Entry entry{static_cast<unsigned>(info.st_mode), {}};
            if (S_ISLNK(info.st_mode))
                entry.content = QFile::symLinkTarget(path).toUtf8();
            else if (S_ISREG(info.st_mode))
                entry.content = readAll(path);
            tree.entries[path] = entry;
        }
        return tree;
    }
    friend bool operator==(const FileTree&, const FileTree&) = default;
};

// A failed ASSERT leaves this helper but not the calling test. chmod follows a link, while modeOf
// below reports the link's own mode.
inline void setMode(const QString& path, unsigned mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

inline unsigned modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    // Drops the file type bits: a regular file's 0100600 becomes 0600.
    return info.st_mode & 07777;
}

inline void makePrivateFile(const QString& path, QByteArrayView bytes) {
    writeFile(path, bytes);
    // Set after writing, so the mode is 0600 whatever the umask allowed.
    setMode(path, 0600);
}

// Records `pcm` into the journal's capture and finishes it, in appends of
// 1 MiB so that each commits a checkpoint.
inline void capture(CloudRecordJournal& journal, QByteArrayView pcm) {
    // The journal must already be bound to a session. 24,000,002 bytes take 23 appends, the last
    // of 931,330 bytes; empty audio is finished without an append.
    auto capture = runTask(journal.beginCapture());
    for (qsizetype at = 0; at < pcm.size(); at += 1'048'576)
        capture->append(pcm.sliced(at, std::min<qsizetype>(1'048'576, pcm.size() - at)));
    capture->finish();
}

} // namespace vellora::test::record
