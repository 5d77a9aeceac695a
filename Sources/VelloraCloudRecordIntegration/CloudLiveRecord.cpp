/*
 * Stores each live recording's manifest in a folder of its own and treats that file as the sole
 * source of truth. create() writes the first manifest, while open(), list(), snapshot() and
 * update() all read through readAndCheck(), so the same rules apply on every path. The instance
 * operations run as jobs on the record's queue; the static ones do their file work directly on the
 * calling thread.
 */
#include "VelloraCloudRecordIntegration/CloudLiveRecord.h"

#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"
#include "VelloraCloudRecordIntegration/CloudRecordRules.h"
#include "VelloraCloudRecordIntegration/CloudRecordStorageError.h"

#include <QDir>
#include <QUuid>

namespace vellora {

using cloudrecord::refuse;

namespace {

const QString manifestName = QStringLiteral("manifest.json");

// The lower-cased canonical text of a UUID, as record folders are named.
bool isRecordName(const QString& name) {
    // The round trip rejects other spellings that Qt also parses, such as upper case or braces. A
    // name that passes holds only hexadecimal digits and hyphens, so it adds no path separator.
    const QUuid uuid = QUuid::fromString(name);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == name;
}

CloudLiveRecordManifest readAndCheck(const QString& folder, const CloudVoiceIdentity& identity, const QString& localID) {
    CloudRecordFiles::directory(folder, false);
    const QByteArray bytes =
        CloudRecordFiles::read(folder + QLatin1Char('/') + manifestName, CloudLiveRecord::maximumManifestBytes);
    CloudLiveRecordManifest manifest = CloudLiveRecordManifest::decode(bytes);
    // The folder name serves as localID in list(), so a folder copied under another name is
    // refused. 10,000 turns pass and 10,001 do not.
    if (manifest.version != 1 || manifest.localID != localID || manifest.identity != identity
        || std::ssize(manifest.turns) > CloudLiveRecord::maximumTurns)
        refuse("This recording belongs to another account or is damaged. Its original files were kept.");
    return manifest;
}

} // namespace

CloudLiveRecord::CloudLiveRecord(QString directory, QString localID, CloudVoiceIdentity identity)
    : m_directory(std::move(directory)), m_localID(std::move(localID)), m_identity(std::move(identity)),
      m_queue(QStringLiteral("CloudLiveRecord")) {}

QString CloudLiveRecord::liveRoot(const QString& root) { return root + QStringLiteral("/Live"); }

std::unique_ptr<CloudLiveRecord> CloudLiveRecord::create(const QString& root, const CloudVoiceIdentity& identity,
                                                         const QString& language, const QDateTime& now) {
    // This is the form isRecordName() accepts; with braces, open() and list() would not recognise
    // the folder.
    const QString localID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    CloudRecordFiles::directory(liveRoot(root), true);
    const QString folder = liveRoot(root) + QLatin1Char('/') + localID;
    CloudRecordFiles::directory(folder, true);
    const CloudLiveRecordManifest manifest{
        .version = 1,
        .localID = localID,
        .identity = identity,
        .createdAt = now.toUTC().toString(Qt::ISODateWithMs),
        .language = language,
        .sessionID = {},
        .expiresAt = {},
        .creditsPerMinute = {},
        .turns = {},
        .audioSeconds = 0,
        .noteID = {},
        .noteTitle = {},
        .receipt = {},
        .interruption = {},
        .finished = false,
    };
    auto record = std::make_unique<CloudLiveRecord>(folder, localID, identity);
    // The first manifest is written before the record is handed out, so a caller never holds one
    // without a manifest. If this throws, the object is freed but the new folder stays.
    record->write(manifest);
    return record;
}

std::unique_ptr<CloudLiveRecord> CloudLiveRecord::open(const QString& root, const CloudVoiceIdentity& identity,
                                                       const QString& localID) {
    // Checked before the text becomes part of a path, so an id such as "../x" never reaches the
    // file layer.
    if (!isRecordName(localID)) refuse(cloudrecord::couldNotOpen);
    const QString folder = liveRoot(root) + QLatin1Char('/') + localID;
    // Called for its checks alone; the manifest is dropped because later operations read the file
    // again.
    readAndCheck(folder, identity, localID);
    return std::make_unique<CloudLiveRecord>(folder, localID, identity);
}

std::vector<CloudLiveRecordListing> CloudLiveRecord::list(const QString& root, const CloudVoiceIdentity& identity) {
    const QString live = liveRoot(root);
    // exists() follows links and reports a dangling one as missing. The second test sends such a
    // link on to the directory check instead of passing it off as an empty list.
    if (!QFileInfo::exists(live) && !QFileInfo(live).isSymLink()) return {};
    CloudRecordFiles::directory(live, false);
    QStringList names = CloudRecordFiles::entries(live);
    // Stray entries go before the count, so they do not use up the limit. With 1,001 records the
    // whole listing is refused.
    names.removeIf([](const QString& name) { return name.startsWith(QLatin1Char('.')) || !isRecordName(name); });
    if (names.size() > maximumRecords) refuse("There are too many saved cloud recordings. Original files were kept.");

    return cloudrecord::readListings<CloudLiveRecordListing>(
        names, [&](const QString& name) { return readAndCheck(live + QLatin1Char('/') + name, identity, name); });
}

CloudLiveRecordManifest CloudLiveRecord::readChecked() const { return readAndCheck(m_directory, m_identity, m_localID); }

void CloudLiveRecord::write(const CloudLiveRecordManifest& manifest) const {
    const QByteArray bytes = manifest.encode();
    // Tested before the file is touched, so the previous manifest stays in place when the new one
    // is too large.
    if (bytes.size() > maximumManifestBytes) refuse("The recording's manifest is too large. Its audio was kept.");
    CloudRecordFiles::atomic(bytes, m_directory + QLatin1Char('/') + manifestName);
}

QCoro::Task<CloudLiveRecordManifest> CloudLiveRecord::snapshot() {
    // A named closure: GCC 12 mishandles closure temporaries inside co_await.
    auto work = [this] { return readChecked(); };
    co_return co_await m_queue.run(std::move(work));
}

QCoro::Task<CloudLiveRecordManifest> CloudLiveRecord::update(std::function<void(CloudLiveRecordManifest&)> change) {
    // Reading, changing and writing form one job, so two updates cannot interleave and lose a
    // change. `change` must leave version, localID and identity alone: write() checks only the
    // size, and the next read would refuse the record.
    auto work = [this, change] {
        CloudLiveRecordManifest manifest = readChecked();
        change(manifest);
        write(manifest);
        return manifest;
    };
    co_return co_await m_queue.run(std::move(work));
}

} // namespace vellora
