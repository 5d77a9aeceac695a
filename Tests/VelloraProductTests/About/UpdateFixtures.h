#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <sys/stat.h>

// What the updater's tests make: a key pair, signed feeds, ZIP archives of
// installation trees, prefixes, and byte-exact snapshots of folders.
namespace vellora::test {

struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
    KeyPair();
    QByteArray sign(const QByteArray& message) const;        // Ed25519
    QByteArray signArchive(const QByteArray& archive) const; // Ed25519ph
};

struct TreeEntry {
    QString name; // "bin/vellora", "share/" for a folder
    QByteArray content;
    mode_t mode = S_IFREG | 0644;
};

struct Release {
    QString bundleID = QStringLiteral("com.dunmere.vellora");
    QString version = QStringLiteral("1.3");
    qint64 build = 35;
    QString architecture; // empty: this computer's
};

// bin/vellora (the stand-in program), a library file and the marker.
QList<TreeEntry> installationTree(const Release& release);
QByteArray zipOf(const QList<TreeEntry>& entries);
// The feed item of `archive` as JSON text, signed by `keys`.
QByteArray feedItem(const Release& release, const QByteArray& archive, const QString& url, const KeyPair& keys);
QByteArray signedFeed(const QList<QByteArray>& items, const KeyPair& keys);

void writeTree(const QString& folder, const QList<TreeEntry>& entries);
// Every entry under `folder`: its type, mode and content (or link target).
QMap<QString, QByteArray> snapshot(const QString& folder);

} // namespace vellora::test
