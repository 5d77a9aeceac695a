/*
 * Runs the openssl tool to write a key and a certificate as PEM files, reads both back and caches
 * the pair by host names for the life of the process.
 */
#include "TestCertificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <mutex>
#include <stdexcept>

namespace vellora::test {

const TestCertificate& TestCertificate::forHosts(const QStringList& hostNames) {
    static std::mutex mutex;
    static std::map<QString, TestCertificate> made;
    // Held while openssl runs, so a second thread asking for the same names waits and then finds
    // the finished entry.
    std::lock_guard lock(mutex);
    // Order matters: "a,b" and "b,a" are separate entries.
    const QString key = hostNames.join(QLatin1Char(','));
    if (const auto it = made.find(key); it != made.end()) return it->second;

    QTemporaryDir folder;
    const QString keyFile = folder.filePath(QStringLiteral("key.pem"));
    const QString certFile = folder.filePath(QStringLiteral("cert.pem"));
    QStringList names;
    // Hosts a.test and b.test become "DNS:a.test,DNS:b.test", while the subject takes just the
    // first name.
    for (const QString& name : hostNames) names.append(QStringLiteral("DNS:") + name);
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + hostNames.value(0), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=") + names.join(QLatin1Char(',')), QStringLiteral("-keyout"), keyFile,
                   QStringLiteral("-out"), certFile});
    // The wait also returns false when the program could not be started.
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make the test certificate");
    QFile cert(certFile), privateKey(keyFile);
    cert.open(QIODevice::ReadOnly);
    privateKey.open(QIODevice::ReadOnly);
    TestCertificate result{QSslCertificate(cert.readAll()), QSslKey(privateKey.readAll(), QSsl::Ec)};
    if (result.certificate.isNull() || result.key.isNull()) throw std::runtime_error("test certificate unreadable");
    // References into a std::map survive later insertions, so callers may keep theirs. A throw
    // above stores nothing, and the next call tries again.
    return made.emplace(key, std::move(result)).first->second;
}

} // namespace vellora::test
