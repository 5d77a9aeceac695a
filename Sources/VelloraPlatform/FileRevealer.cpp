/*
 * Asks the file manager over the session bus to show a file, and opens its folder when that fails.
 * The reply is handled later, from the event loop.
 */
#include "VelloraPlatform/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vellora {

void DesktopFileRevealer::openContainingFolder(const QString& filePath) {
    // absolutePath() drops the file name: /tmp/a/b.txt opens /tmp/a.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}

void DesktopFileRevealer::reveal(const QString& filePath) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(filePath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
    // The watcher has no parent and lives until its handler deletes it. A call unanswered for 5000
    // ms finishes as an error, so the fallback still runs.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [filePath](QDBusPendingCallWatcher* finished) {
        if (QDBusPendingReply<>(*finished).isError()) openContainingFolder(filePath);
        finished->deleteLater();
    });
}

} // namespace vellora
