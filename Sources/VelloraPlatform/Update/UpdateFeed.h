#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace vellora::update {

// One update of the feed.
struct UpdateItem {
    QString bundleID;
    QString version;
    qint64 build = 0;
    QString architecture;
    QString notes; // plain text
    QUrl archiveURL;
    qint64 length = 0;
    QString sha256;       // 64 lower-case hexadecimal digits
    QByteArray signature; // Ed25519ph over the archive's bytes, 64 bytes

    bool operator==(const UpdateItem&) const = default;
};

// The feed: {"payload": base64, "signature": base64}, the signature an
// Ed25519 signature of the payload's bytes by the pinned key. The payload,
// read only once its signature holds, is {"items": [...]}. Throws
// UpdaterError (feedFailed) for anything else.
QList<UpdateItem> readSignedFeed(const QByteArray& feed, const QByteArray& publicKey);

// What this installation is offered: the highest build above the running one
// for its bundle identifier and architecture, never one at or below it.
std::optional<UpdateItem> chooseOffer(const QList<UpdateItem>& items, const QString& bundleID, const QString& architecture,
                                      qint64 runningBuild);

// The architecture name of this build's programs ("x86_64", "aarch64").
QString currentArchitecture();

} // namespace vellora::update
