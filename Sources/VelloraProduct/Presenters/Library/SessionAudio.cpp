/*
 * Turns the byte counts of audio journals into a length in seconds and a language. read chooses
 * the way by mode: for talk, conversation lists the epoch folders, puts them in the store's order
 * and adds them up, while another session has one journal under its own ID. Both ways go through
 * checkpoint, which turns an exception into no value, and both accept an ID only as a lower-case
 * UUID. Nothing is kept between calls.
 */
#include "VelloraProduct/Presenters/Library/SessionAudio.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Models/Notes/SessionRemoval.h"

#include <QDir>
#include <QHash>
#include <QUuid>
#include <algorithm>

namespace vellora::SessionAudio {

namespace {

// Turns journal bytes into seconds: 96,000 bytes show as 2.0 seconds.
constexpr double bytesPerSecond = 48'000.0;

// Accepts the one spelling that toString gives back. Upper-case letters or braces still parse as a
// QUuid but fail the comparison, and the null UUID is refused too.
std::optional<QUuid> lowerCaseUUID(const QString& text) {
    const QUuid parsed = QUuid::fromString(text);
    if (parsed.isNull() || parsed.toString(QUuid::WithoutBraces) != text) return std::nullopt;
    return parsed;
}

std::optional<CaptureAudioCheckpoint> checkpoint(const QString& folder, const QUuid& id) {
    try {
        return CaptureAudioJournal::readCheckpoint(folder, id, false);
    } catch (const std::exception&) {
        return std::nullopt; // an unreadable journal keeps no audio worth showing
    }
}

// The epochs' order in the store, so that "first" means the first epoch.
QHash<QString, qint64> epochOrder(const QString& sessionID, LocalNotesStore& library) {
    QHash<QString, qint64> order;
    try {
        qint64 after = -1;
        // Each page continues after the last order seen, and a page under 100 ends the loop: 250
        // epochs take three readings, and 200 take a third, empty one.
        for (;;) {
            const auto page = library.talkEpochs(sessionID, after, 100);
            for (const auto& epoch : page) order.insert(epoch.id, epoch.order);
            if (page.size() < 100) break;
            after = page.back().order;
        }
    } catch (const std::exception&) {
        // Without the store's order the folders are taken by name.
    }
    return order;
}

std::optional<SessionAudioDisplay> conversation(const VoiceSession& session, const QString& folder, LocalNotesStore& library) {
    QStringList epochs = QDir(folder + QStringLiteral("/TalkAudio"))
                             .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    epochs.erase(std::remove_if(epochs.begin(), epochs.end(), [](const QString& name) { return !lowerCaseUUID(name); }),
                 epochs.end());
    if (epochs.isEmpty()) return std::nullopt;
    const QHash<QString, qint64> order = epochOrder(session.id, library);
    // A folder the store does not know sorts last, and the stable sort keeps such folders in name
    // order.
    std::stable_sort(epochs.begin(), epochs.end(), [&](const QString& a, const QString& b) {
        return order.value(a, std::numeric_limits<qint64>::max()) < order.value(b, std::numeric_limits<qint64>::max());
    });
    qint64 bytes = 0;
    std::optional<QString> language;
    for (const QString& epoch : epochs) {
        const auto read = checkpoint(folder + QStringLiteral("/TalkAudio/") + epoch, *lowerCaseUUID(epoch));
        if (!read) continue;
        // An unreadable first epoch is skipped, so the language is that of the first epoch that
        // can be read.
        if (!language) language = read->language;
        bytes += read->bytes;
    }
    if (bytes <= 0) return std::nullopt;
    return SessionAudioDisplay{static_cast<double>(bytes) / bytesPerSecond, language.value_or(QString())};
}

} // namespace

std::optional<SessionAudioDisplay> read(const VoiceSession& session, LocalNotesStore& library) {
    const std::optional<QString> folder = SessionRemoval::audioDirectory(session, library.directory());
    if (!folder) return std::nullopt;
    if (session.mode == VoiceSessionMode::talk) return conversation(session, *folder, library);
    const auto id = lowerCaseUUID(session.id);
    if (!id) return std::nullopt;
    const auto read = checkpoint(*folder, *id);
    if (!read || read->bytes <= 0) return std::nullopt;
    return SessionAudioDisplay{static_cast<double>(read->bytes) / bytesPerSecond, read->language};
}

} // namespace vellora::SessionAudio
