#pragma once

#include "LocalTalkRig.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkRecovery.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSupport/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vellora::test {

// The description of what `body` throws, or "<no error>".
inline QString failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Error& error) {
        return error.description();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    }
    return QStringLiteral("<no error>");
}

// Recognisable PCM16 audio: `bytes` bytes (even) starting at `offset`.
inline QByteArray pcm(qint64 bytes, qint64 offset = 0) {
    QByteArray data(bytes, '\0');
    for (qint64 index = 0; index < bytes; ++index) data[index] = char((offset + index) * 7 % 251);
    return data;
}

// A local library with one saved talk conversation, over a real store file
// and real capture journals in the conversation's folder.
class SavedConversationTest : public ::testing::Test {
public:
    SavedConversationTest() : store(std::make_unique<LocalNotesStore>(folder.file(QStringLiteral("Local")))) {
        const auto revision = store->currentVoiceInstructions();
        session = store->createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, revision.id);
    }

    QString sessionFolder() const { return LocalTalkRecovery::sourceDirectory(store->directory(), session.id); }
    QString epochFolder(const QString& epochID) const {
        return LocalTalkRecovery::sourceDirectory(store->directory(), session.id, epochID);
    }

    // An epoch begun in the store; `audio` bytes written to a real journal
    // (none: no journal at all).
    struct Epoch {
        VoiceTalkEpoch stored;
        std::optional<CaptureAudioCheckpoint> journal;
    };
    Epoch begin(std::optional<qint64> audio) {
        Epoch epoch{store->beginTalkEpoch(session.id, newID(), owner, QStringLiteral("en-US"), newID()), {}};
        if (audio) {
            CaptureAudioJournal journal(epochFolder(epoch.stored.id), QUuid::fromString(epoch.stored.id),
                                        QStringLiteral("en-US"));
            journal.append(pcm(*audio));
            epoch.journal = journal.forceCheckpoint();
        }
        return epoch;
    }
    VoiceTalkEpoch change(const VoiceTalkEpoch& epoch, const VoiceTalkEpochChange& change) {
        return store->applyTalkEpochEvent(session.id, epoch.id, owner, newID(), epoch.revision, change);
    }
    // Active, with the store's checkpoint at `storedBytes` of the journal's
    // audio (hashed from the journal's own bytes).
    VoiceTalkEpoch activate(const Epoch& epoch, std::optional<qint64> storedBytes) {
        VoiceTalkEpoch stored = change(epoch.stored, VoiceTalkEpochChange::activate());
        if (storedBytes) stored = change(stored, VoiceTalkEpochChange::checkpoint(prefix(epoch.stored.id, *storedBytes)));
        return stored;
    }
    VoiceTalkCheckpoint prefix(const QString& epochID, qint64 bytes) const {
        QFile source(QDir(epochFolder(epochID)).filePath(QStringLiteral("source.pcm")));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray digest = QCryptographicHash::hash(source.read(bytes), QCryptographicHash::Sha256);
        return VoiceTalkCheckpoint{bytes, QString::fromLatin1(digest.toHex())};
    }
    VoiceTalkEpoch closed(const Epoch& epoch, qint64 storedBytes) {
        const VoiceTalkEpoch active = activate(epoch, storedBytes);
        return change(active, VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("stop"), false));
    }
    VoiceTalkEpoch reread(const VoiceTalkEpoch& epoch) { return store->talkEpoch(session.id, epoch.id); }

    // The content of every file below the conversation's folder but the
    // ownership lock, by relative path.
    QMap<QString, QByteArray> savedFiles() const {
        QMap<QString, QByteArray> files;
        QDirIterator it(sessionFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QStringLiteral(".talk-owner.lock"))) continue;
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files.insert(QDir(sessionFolder()).relativeFilePath(path), file.readAll());
        }
        return files;
    }
    bool ownershipIsFree() const {
        try {
            CaptureAudioJournal::acquireSessionOwnership(sessionFolder())->release();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    TempFolder folder;
    std::unique_ptr<LocalNotesStore> store;
    VoiceSession session;
    const QString owner = newID();
};

} // namespace vellora::test
