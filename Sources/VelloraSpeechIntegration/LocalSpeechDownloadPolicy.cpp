/*
 * Holds the two checks a model download applies to a server's answer: whether an address may be
 * used, and whether a partial answer continues the file exactly where the kept bytes end.
 */
#include "VelloraSpeechIntegration/LocalSpeechDownloadPolicy.h"

#include "VelloraSpeechIntegration/LocalSpeechModelCatalog.h"

#include <QStringList>

namespace vellora::LocalSpeechDownloadPolicy {

bool allowsRedirect(const QUrl& address) {
    if (!address.isValid()) return false;
    if (address.scheme().toLower() != QStringLiteral("https")) return false;
    if (!address.userName().isEmpty() || !address.password().isEmpty()) return false;
    // QUrl gives -1 when the address names no port, which means the default for https.
    if (address.port() != -1 && address.port() != 443) return false;
    const QString host = address.host().toLower();
    const QString modelHost = LocalSpeechModelCatalog::host();
    // The added dot ties the match to a whole label: for host "a.b", "x.a.b" passes and "xa.b"
    // does not.
    if (host == modelHost || host.endsWith(QLatin1Char('.') + modelHost)) return true;
    for (const char* suffix : LocalSpeechModelCatalog::deliverySuffixes) {
        if (host.endsWith(QString::fromLatin1(suffix))) return true;
    }
    return false;
}

namespace {

// A decimal integer with an optional leading "+", no blanks.
std::optional<std::int64_t> decimal(const QString& text) {
    QString digits = text;
    if (digits.startsWith(QLatin1Char('+'))) digits.remove(0, 1);
    if (digits.isEmpty()) return std::nullopt;
    // This refuses a minus sign, blanks and the "*" of an unknown size before the conversion,
    // which is left to catch overflow.
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

} // namespace

bool acceptsContentRange(const std::optional<QString>& header, std::int64_t offset, std::int64_t total) {
    if (!header) return false;
    const QString prefix = QStringLiteral("bytes ");
    if (!header->startsWith(prefix)) return false;
    const QStringList halves = header->mid(prefix.size()).split(QLatin1Char('/'));
    if (halves.size() != 2 || halves[0].isEmpty()) return false;
    const auto size = decimal(halves[1]);
    if (!size || *size != total) return false;
    const QStringList ends = halves[0].split(QLatin1Char('-'));
    if (ends.size() != 2 || ends[0].isEmpty() || ends[1].isEmpty()) return false;
    const auto first = decimal(ends[0]);
    const auto last = decimal(ends[1]);
    if (!first || !last) return false;
    // With offset 400 and total 1000, "bytes 400-999/1000" passes. The last test refuses an offset
    // equal to the total, where the end would lie before the start.
    return *first == offset && *last == total - 1 && *last >= offset;
}

} // namespace vellora::LocalSpeechDownloadPolicy
