/*
 * Builds what an updater test feeds in and the record it compares afterwards. A Release becomes a
 * list of TreeEntry values, which zipOf packs into archive bytes or writeTree puts on disk;
 * feedItem describes and signs such bytes, and signedFeed wraps the items in a signed envelope. An
 * item depends on the exact archive bytes, so the archive has to be final before feedItem runs.
 * Where a helper that returns a value reports trouble, it uses ADD_FAILURE and carries on, because
 * a fatal gtest assertion needs a void function.
 */
#include "UpdateFixtures.h"

#include "VelloraPlatform/Update/UpdateFeed.h"
#include "Support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <filesystem>
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>
#include <zip.h>

namespace vellora::test {

KeyPair::KeyPair() {
    // sodium_init() returns 1 when the library is already running, so just a negative result is a
    // failure.
    if (sodium_init() < 0) ADD_FAILURE() << "libsodium did not start";
    publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    secretKey.resize(crypto_sign_SECRETKEYBYTES);
    // libsodium writes through raw pointers, so both arrays must have their full size, 32 and 64
    // bytes, by now. The keys are random: signatures of one KeyPair do not verify with another's
    // public key.
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()), reinterpret_cast<unsigned char*>(secretKey.data()));
}

QByteArray KeyPair::sign(const QByteArray& message) const {
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), message.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

// Ed25519ph signs a SHA-512 hash of the message in a domain of its own, so this signature does not
// verify as one from sign(), nor the other way round, even with the same key and bytes.
QByteArray KeyPair::signArchive(const QByteArray& archive) const {
    crypto_sign_ed25519ph_state state;
    crypto_sign_ed25519ph_init(&state);
    crypto_sign_ed25519ph_update(&state, reinterpret_cast<const unsigned char*>(archive.constData()), archive.size());
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_ed25519ph_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                                       reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

QList<TreeEntry> installationTree(const Release& release) {
    QFile standIn(binaryPath(QStringLiteral("tools/vellora-standin")));
    if (!standIn.open(QIODevice::ReadOnly)) ADD_FAILURE() << "the stand-in program is missing";
    // The marker lists the tree's two other files, not itself or the bin/ folder. An empty
    // architecture falls back as in feedItem, so the tree and the feed item of one Release agree.
    const QJsonObject marker{
        {QStringLiteral("bundle_id"), release.bundleID},
        {QStringLiteral("version"), release.version},
        {QStringLiteral("build"), release.build},
        {QStringLiteral("architecture"), release.architecture.isEmpty() ? update::currentArchitecture() : release.architecture},
        {QStringLiteral("files"), QJsonArray{QStringLiteral("bin/vellora"), QStringLiteral("lib/vellora/README")}}};
    return {{QStringLiteral("bin/"), {}, S_IFDIR | 0755},
            {QStringLiteral("bin/vellora"), standIn.readAll(), S_IFREG | 0755},
            {QStringLiteral("lib/vellora/README"), "build " + QByteArray::number(release.build) + "\n", S_IFREG | 0644},
            {QStringLiteral("share/vellora/install.json"), QJsonDocument(marker).toJson(), S_IFREG | 0644}};
}

QByteArray zipOf(const QList<TreeEntry>& entries) {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("a.zip")));
    int error = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        ADD_FAILURE() << "zip_open failed";
        return {};
    }
    for (const auto& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        zip_int64_t index;
        if (S_ISDIR(entry.mode)) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip reads the buffer as late as zip_close and then releases it with free(), as
            // the final argument 1 asks, so it has to come from malloc. At least one byte is
            // requested because malloc(0) may return null.
            auto* copy = static_cast<char*>(malloc(std::max<qsizetype>(entry.content.size(), 1)));
            memcpy(copy, entry.content.constData(), entry.content.size());
            zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(entry.content.size()), 1);
            index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        // ZIP keeps the Unix mode in the upper 16 bits of the external attributes: S_IFREG | 0755
        // is 0x81ED and is stored as 0x81ED0000. The type bits go along, so an extractor can tell
        // files, folders and links apart.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(entry.mode) << 16);
    }
    // The archive reaches the disk in zip_close, so reading has to come after it, and before
    // `folder` goes out of scope and deletes the file.
    if (zip_close(archive) != 0) ADD_FAILURE() << "zip_close failed";
    QFile file(QFile::decodeName(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray feedItem(const Release& release, const QByteArray& archive, const QString& url, const KeyPair& keys) {
    const QJsonObject item{
        {QStringLiteral("bundle_id"), release.bundleID},
        {QStringLiteral("version"), release.version},
        {QStringLiteral("build"), release.build},
        {QStringLiteral("architecture"), release.architecture.isEmpty() ? update::currentArchitecture() : release.architecture},
        {QStringLiteral("notes"), QStringLiteral("Faster saving.\nA new find bar.")},
        {QStringLiteral("url"), url},
        {QStringLiteral("length"), qint64(archive.size())},
        {QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())},
        {QStringLiteral("signature"), QString::fromLatin1(keys.signArchive(archive).toBase64())}};
    return QJsonDocument(item).toJson(QJsonDocument::Compact);
}

// The signature covers the decoded payload bytes, not their Base64 text. Items are pasted in as
// they are, without parsing: two items a and b give {"items":[a,b]}, none gives {"items":[]}.
QByteArray signedFeed(const QList<QByteArray>& items, const KeyPair& keys) {
    QByteArray payload = "{\"items\":[";
    for (qsizetype i = 0; i < items.size(); ++i) payload += (i ? "," : "") + items[i];
    payload += "]}";
    return "{\"payload\":\"" + payload.toBase64() + "\",\"signature\":\"" + keys.sign(payload).toBase64() + "\"}";
}

void writeTree(const QString& folder, const QList<TreeEntry>& entries) {
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    for (const auto& entry : entries) {
        const QString path = folder + QLatin1Char('/') + entry.name;
        if (S_ISDIR(entry.mode)) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failure returns from writeTree alone: the remaining entries are not written, but the
        // calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry.content);
        // Permissions are set after closing, since the mode of a newly created file depends on the
        // umask. The mask drops the type bits: 0100755 & 07777 is 0755.
        file.close();
        ::chmod(QFile::encodeName(path).constData(), entry.mode & 07777);
    }
}

// lstat describes a link itself, not its target. A folder that cannot be opened gives an empty
// map. Times and owners are left out, so rewriting a file with the same bytes and mode does not
// change its value.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> entries;
    std::error_code error;
    const std::string root = QFile::encodeName(folder).toStdString();
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        struct stat status {};
        ::lstat(it->path().c_str(), &status);
        // The value starts with the octal mode including the type: a README of build 35 with mode
        // 0644 gives "100644:build 35\n", a folder with mode 0755 gives "40755:".
        QByteArray value = QByteArray::number(status.st_mode, 8) + ':';
        if (S_ISLNK(status.st_mode))
            value += QByteArray::fromStdString(std::filesystem::read_symlink(it->path()).string());
        else if (S_ISREG(status.st_mode)) {
            QFile file(QFile::decodeName(QByteArray::fromStdString(it->path().string())));
            file.open(QIODevice::ReadOnly);
            value += file.readAll();
        }
        entries.insert(QString::fromStdString(std::filesystem::relative(it->path(), root).string()), value);
    }
    return entries;
}

} // namespace vellora::test
