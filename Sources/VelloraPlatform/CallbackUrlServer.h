#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

namespace vellora {

// Delivers callback addresses of the application's URL scheme to the running
// instance. The desktop starts a second `vellora` with the address; that
// process hands it over through a per-user local socket (in a 0700 folder of
// the runtime directory) and exits. Main thread only.
class CallbackUrlServer : public QObject {
    Q_OBJECT
public:
    // Listens on the socket of `bundleIdentifier`; a stale socket left by a
    // crashed instance is replaced, while one that an instance still answers
    // on is left to it (isListening() is then false).
    explicit CallbackUrlServer(const QString& bundleIdentifier, QObject* parent = nullptr);
    ~CallbackUrlServer() override;

    bool isListening() const;
    QString socketPath() const;

    // The socket path of `bundleIdentifier` (its folder is created private).
    static QString socketPathFor(const QString& bundleIdentifier);

    // Sends `address` (one line: an address holding a line break is not
    // sent) to the running instance; returns whether it was taken.
    // Called by the second process, which then exits.
    static bool handOver(const QString& bundleIdentifier, const QString& address, int timeoutMs = 3000);

    // Asks the running instance to show its window (a bare second start);
    // returns whether one took the request.
    static bool requestReopen(const QString& bundleIdentifier, int timeoutMs = 3000);

Q_SIGNALS:
    // A callback address arrived (only addresses of the bundle identifier's
    // scheme are passed on; anything else is dropped).
    void callbackReceived(const QString& address);
    // A second start asked this instance to show its window.
    void reopenRequested();

private:
    void accept();
    static bool sendLine(const QString& bundleIdentifier, const QByteArray& line, int timeoutMs);
    QString m_bundleIdentifier;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace vellora
