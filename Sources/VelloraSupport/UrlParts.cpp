/*
 * Cuts a URL into its written pieces, reads its query items and joins the pieces again. Splitting
 * first refuses foreign characters and broken percent escapes, then one pattern finds the
 * components, and the authority is cut further by hand. Nothing is decoded until queryItems, so
 * toString gives back the text that split accepted.
 */
#include "VelloraSupport/UrlParts.h"

#include <QRegularExpression>
#include <QUrl>

namespace vellora {
namespace {

// Characters that may appear in a URL as written (RFC 3986 reserved and
// unreserved characters and "%").
bool isUrlCharacter(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x80 || u <= 0x20) return false;
    static const QString allowed = QStringLiteral("-._~:/?#[]@!$&'()*+,;=%");
    return c.isLetterOrNumber() || allowed.contains(c);
}

bool validPercentEncoding(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%')) continue;
        // An escape needs two characters after the percent sign: "%4" has size 2, so at i = 0 the
        // test 2 >= 2 refuses it before the digits are read.
        if (i + 2 >= text.size()) return false;
        auto hex = [](QChar h) { return h.isDigit() || (h.toLower() >= QLatin1Char('a') && h.toLower() <= QLatin1Char('f')); };
        if (!hex(text[i + 1]) || !hex(text[i + 2])) return false;
    }
    return true;
}

} // namespace

std::optional<UrlParts> UrlParts::split(const QString& text) {
    for (QChar c : text)
        if (!isUrlCharacter(c)) return std::nullopt;
    if (!validPercentEncoding(text)) return std::nullopt;

    // RFC 3986, appendix B.
    static const QRegularExpression pattern(QStringLiteral("^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\\?([^#]*))?(#(.*))?$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;

    UrlParts parts;
    // Group 1 holds the colon too, so a length above 0 means a scheme was written. The pattern
    // also takes "1a" from "1a:x"; the check below refuses it, as a scheme starts with a letter.
    if (match.capturedLength(1) > 0) {
        const QString scheme = match.captured(2);
        static const QRegularExpression schemePattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
        if (!schemePattern.match(scheme).hasMatch()) return std::nullopt;
        parts.scheme = scheme;
    }
    if (match.capturedLength(3) > 0) {
        QString authority = match.captured(4);
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        if (at >= 0) {
            const QString info = authority.left(at);
            parts.userInfo = info;
            const qsizetype colon = info.indexOf(QLatin1Char(':'));
            parts.user = colon >= 0 ? info.left(colon) : info;
            if (colon >= 0) parts.password = info.mid(colon + 1);
            authority = authority.mid(at + 1);
        }
        QString host = authority;
        // Colons inside brackets belong to the address, so "[::1]:80" is cut at the bracket: host
        // "[::1]", port "80".
        if (authority.startsWith(QLatin1Char('['))) {
            const qsizetype close = authority.indexOf(QLatin1Char(']'));
            if (close < 0) return std::nullopt;
            host = authority.left(close + 1);
            const QString rest = authority.mid(close + 1);
            if (!rest.isEmpty()) {
                if (!rest.startsWith(QLatin1Char(':'))) return std::nullopt;
                parts.port = rest.mid(1);
            }
        } else {
            const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
            if (colon >= 0) {
                host = authority.left(colon);
                parts.port = authority.mid(colon + 1);
            }
        }
        if (parts.port) {
            for (QChar c : *parts.port)
                if (!c.isDigit()) return std::nullopt;
        }
        parts.host = host;
    }
    parts.path = match.captured(5);
    // Groups 6 and 8 count their "?" and "#", so a lone mark gives an empty value instead of an
    // absent one.
    if (match.capturedLength(6) > 0) parts.query = match.captured(7);
    if (match.capturedLength(8) > 0) parts.fragment = match.captured(9);
    return parts;
}

std::vector<UrlParts::QueryItem> UrlParts::queryItems() const {
    std::vector<QueryItem> items;
    if (!query || query->isEmpty()) return items;
    const auto decode = [](const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); };
    // Splitting comes before decoding, so "%26" inside a value stays data: "a=x%26y" is one item
    // with the value "x&y".
    for (const QString& piece : query->split(QLatin1Char('&'))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            items.push_back(QueryItem{decode(piece), std::nullopt});
        else
            items.push_back(QueryItem{decode(piece.left(equals)), decode(piece.mid(equals + 1))});
    }
    return items;
}

QString UrlParts::toString() const {
    QString text;
    if (scheme) text += *scheme + QLatin1Char(':');
    // User info and port are written only together with a host. The fields user and password are
    // not read here, so changing them alone leaves the text as it was.
    if (host) {
        text += QStringLiteral("//");
        if (userInfo) text += *userInfo + QLatin1Char('@');
        text += *host;
        if (port) text += QLatin1Char(':') + *port;
    }
    text += path;
    if (query) text += QLatin1Char('?') + *query;
    if (fragment) text += QLatin1Char('#') + *fragment;
    return text;
}

} // namespace vellora
