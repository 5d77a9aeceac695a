/*
 * Checks a service base in order, throwing at the first broken rule, and returns a copy whose path
 * ends in exactly one slash. The two helpers supply the error and the loopback test.
 */
#include "VelloraCloudIntegration/NotesBaseCheck.h"

#include "NotesLib/NotesAPIError.h"

namespace vellora {
namespace {

notes::NotesAPIError invalidAuthority(const char* message) {
    return notes::NotesAPIError(QStringLiteral("invalid_authority"), QString::fromUtf8(message), 0);
}

bool isLoopbackHost(const QUrl& url) {
    // QUrl keeps an IPv6 host without its brackets, so "::1" stands for both
    // the bare and the bracketed form.
    const QString host = url.host(QUrl::FullyEncoded);
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

} // namespace

QUrl notesClientBase(const QUrl& base, bool allowHTTPLoopback) {
    constexpr const char* refused = "A complete HTTPS Notes API base without credentials, query or fragment is required.";
    if (!base.isValid() || base.isRelative()) throw invalidAuthority(refused);
    if (base.host().isEmpty()) throw invalidAuthority(refused);
    const QString scheme = base.scheme();
    const bool https = scheme == QLatin1String("https");
    const bool loopbackHTTP = allowHTTPLoopback && scheme == QLatin1String("http") && isLoopbackHost(base);
    if (!https && !loopbackHTTP) throw invalidAuthority(refused);
    // hasQuery and hasFragment are true even for a bare "?" or "#", so an empty query or fragment
    // is refused too.
    if (!base.userName().isEmpty() || !base.password().isEmpty() || base.hasQuery() || base.hasFragment())
        throw invalidAuthority(refused);

    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    // "/api/v1//" becomes "/api/v1/"; an empty path becomes "/".
    path.append(QLatin1Char('/'));
    QUrl normalised = base;
    // The path was taken percent-encoded, so it is parsed as encoded text; decoded mode would
    // escape each "%" again.
    normalised.setPath(path, QUrl::StrictMode);
    if (!normalised.isValid()) throw invalidAuthority("Invalid Notes API base.");
    return normalised;
}

} // namespace vellora
