#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

namespace vellora::test {

// A self-signed certificate and its key for the given host names
// (wildcards such as "*.example.com" allowed), made once per set of names
// and test process with the openssl tool. It is its own authority: a client
// trusts it by adding the certificate to its CA list. Throws
// std::runtime_error when the tool fails.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;

    static const TestCertificate& forHosts(const QStringList& hostNames);
};

} // namespace vellora::test
