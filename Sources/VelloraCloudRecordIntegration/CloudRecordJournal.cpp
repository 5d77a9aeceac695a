// Journal folders: creation, attachment to a cloud session, opening and listing.
#include "VelloraCloudRecordIntegration/CloudRecordJournal.h"

#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"
#include "VelloraCloudRecordIntegration/CloudRecordRules.h"
#include "VelloraCloudRecordIntegration/CloudRecordStorageError.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <sys/stat.h>

namespace vellora {

using cloudrecord::couldNotOpen;
using cloudrecord::refuse;

namespace {

// CloudRecordJournal::read spells this name out itself, so the two must change together.
const QString manifestName = QStringLiteral("recording.json");

// Without braces the text has the lower-case form that isCloudVoiceUUID accepts; journalNames
// would pass over a folder named in any other form.
QString freshUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString accountFolder(const QString& root, const CloudVoiceIdentity& identity) {
    return root + QLatin1Char('/') + identity.storageKey();
}

// Entries not named by a UUID are neither searched nor listed, and do not count towards the
// journal limit.
QStringList journalNames(const QString& account) {
    QStringList names = CloudRecordFiles::entries(account);
    names.removeIf([](const QString& name) { return !isCloudVoiceUUID(name); });
    return names;
}

// Shared by create() and attach(): a null `remote` starts a local recording without a session,
// otherwise the journal of that session is looked up first and made only if none is found.
std::shared_ptr<CloudRecordJournal> make(const QString& root, const CloudVoiceIdentity& identity, const QString& language,
                                         const QString& instructions, const CloudVoiceSession* remote) {
    CloudRecordJournal::validateIdentity(identity);
    if (!cloudrecord::isLanguage(language) || !cloudrecord::isInstructions(instructions))
        refuse("Choose a supported cloud language and instructions under 16 KB.");
    const QString account = accountFolder(root, identity);
    // Root first, so that the account folder's walk finds its parent in place.
    CloudRecordFiles::directory(root, true);
    CloudRecordFiles::directory(account, true);
    // Serialises counting, searching and creating across windows and processes.
    const CloudRecordOwnership accountLock(account);
    // Listed only under the account lock, which is a named local and so lasts until the return.
    // The limit check below therefore still holds when the new folder is made.
    const QStringList names = journalNames(account);

    if (remote) {
        for (const QString& name : names) {
            try {
                // A journal that cannot be read is passed over, so one damaged folder does not
                // stop the others from being found. A journal without a session compares unequal
                // to the id and is passed over too.
                const CloudRecordManifest existing = CloudRecordJournal::read(account + QLatin1Char('/') + name, identity, name);
                if (existing.sessionID != remote->id) continue;
            } catch (const std::exception&) {
                continue;
            }
            // Outside the try on purpose: if the matching journal is already owned, the refusal
            // reaches the caller instead of the loop going on to make a second journal for the
            // session. The saved flags are returned as they are; the session's state is not
            // applied to them.
            return CloudRecordJournal::open(root, identity, name);
        }
    }
    // Comes after the search, so a session with a journal can still be attached at the limit. With
    // 999 names one more is made, with 1,000 none.
    if (names.size() >= CloudRecordJournal::maximumJournals)
        refuse("Cloud recording storage has reached its journal limit. Original files were kept.");

    const QString localID = freshUUID();
    const QString folder = account + QLatin1Char('/') + localID;
    CloudRecordFiles::directory(folder, true);
    // The folder is locked before its manifest exists, and this same lock passes to the returned
    // object, so there is no gap in which another owner could step in.
    auto ownership = std::make_unique<CloudRecordOwnership>(folder);
    struct stat info {};
    // lstat also finds a dangling link, so anything at all under the manifest's name stops the
    // creation before it could be replaced.
    if (::lstat(files::nativePath(folder + QLatin1Char('/') + manifestName).constData(), &info) == 0) refuse(couldNotOpen);

    // The flags follow the session: "queued" gives a closed input and no cancellation, while
    // "cancelled" sets inputClosed, cancellationRequested and cancelled together, as validate()
    // demands the second with the third. A remote-only manifest has its sessionID from the start,
    // which validate() requires as well.
    CloudRecordManifest manifest{
        .version = 1,
        .revision = 1,
        .localID = localID,
        .identity = identity,
        .createOperationID = remote ? remote->operationId : freshUUID(),
        .language = language,
        .instructions = instructions,
        .createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
        .remoteOnly = remote != nullptr,
        .actions = {},
        .sessionID = remote ? std::optional<QString>(remote->id) : std::nullopt,
        .seal = std::nullopt,
        .verifiedSourceIDs = {},
        .closeInputRequested = false,
        .inputClosed = remote && remote->state != QLatin1String("capturing"),
        .cancellationRequested = remote && remote->state == QLatin1String("cancelled"),
        .cancelled = remote && remote->state == QLatin1String("cancelled"),
    };
    // write() does not validate, so this relies on the checks made at the top and, for a session's
    // ids, in attach().
    CloudRecordJournal::write(manifest, folder + QLatin1Char('/') + manifestName);
    return std::make_shared<CloudRecordJournal>(folder, localID, identity, std::move(ownership));
}

} // namespace

// The audio path is built from m_directory because the parameter has been moved from by then. This
// needs m_directory to stay declared before m_audioDirectory, since members are initialised in
// declaration order.
CloudRecordJournal::CloudRecordJournal(QString directory, QString localID, CloudVoiceIdentity identity,
                                       std::unique_ptr<CloudRecordOwnership> ownership)
    : m_directory(std::move(directory)), m_audioDirectory(m_directory + QStringLiteral("/Audio")), m_localID(std::move(localID)),
      m_identity(std::move(identity)), m_ownership(std::move(ownership)),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("CloudRecordJournal"))) {}

CloudRecordJournal::~CloudRecordJournal() = default;

std::shared_ptr<CloudRecordJournal> CloudRecordJournal::create(const QString& root, const CloudVoiceIdentity& identity,
                                                               const QString& language, const QString& instructions) {
    return make(root, identity, language, instructions, nullptr);
}

std::shared_ptr<CloudRecordJournal> CloudRecordJournal::attach(const QString& root, const CloudVoiceIdentity& identity,
                                                               const CloudVoiceSession& session) {
    // Both ids are stored in the manifest as sessionID and createOperationID, where validate()
    // accepts only UUIDs; a bad one would make a journal that cannot be opened again.
    uuid(session.id);
    uuid(session.operationId);
    if (session.mode != QLatin1String("record") || !cloudrecord::isSessionState(session.state))
        refuse("This cloud session cannot be opened as a recording.");
    return make(root, identity, session.language, session.instructions, &session);
}

std::shared_ptr<CloudRecordJournal> CloudRecordJournal::open(const QString& root, const CloudVoiceIdentity& identity,
                                                             const QString& localID) {
    // Checked before the id becomes part of a path, so no separator or ".." can lead out of the
    // account folder.
    uuid(localID);
    validateIdentity(identity);
    const QString account = accountFolder(root, identity);
    const QString folder = account + QLatin1Char('/') + localID;
    // Opening creates nothing: a missing folder at any of the three levels is refused.
    CloudRecordFiles::directory(root, false);
    CloudRecordFiles::directory(account, false);
    CloudRecordFiles::directory(folder, false);
    read(folder, identity, localID);
    auto ownership = std::make_unique<CloudRecordOwnership>(folder);
    // Again under the lock: the first read only kept a broken journal from
    // being locked, this one is what the owner may rely on.
    read(folder, identity, localID);
    return std::make_shared<CloudRecordJournal>(folder, localID, identity, std::move(ownership));
}

std::vector<CloudRecordListing> CloudRecordJournal::list(const QString& root, const CloudVoiceIdentity& identity) {
    validateIdentity(identity);
    const QString account = accountFolder(root, identity);
    CloudRecordFiles::directory(root, true);
    CloudRecordFiles::directory(account, true);
    QStringList names = journalNames(account);
    // The names are random UUIDs, so this sort gives a repeatable order, not one by age.
    std::sort(names.begin(), names.end(), std::greater<>());
    // Exactly 1,000 journals are still listed, since make() lets an account reach that number.
    if (names.size() > maximumJournals) refuse("There are too many saved cloud recording journals. Original files were kept.");

    return cloudrecord::readListings<CloudRecordListing>(
        names, [&](const QString& name) { return read(account + QLatin1Char('/') + name, identity, name); });
}

} // namespace vellora
