#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace vellora {

// A URL split into its RFC 3986 components exactly as written: nothing is
// lower-cased, normalised or resolved, and an empty "?" or "#" counts as
// present (QUrl normalises, so code that compares URLs by their text uses
// this instead).
struct UrlParts {
    std::optional<QString> scheme;
    std::optional<QString> userInfo; // before "@" in the authority
    std::optional<QString> user;     // userInfo before ":"
    std::optional<QString> password; // userInfo after ":"
    std::optional<QString> host;     // present whenever the authority ("//") is
    std::optional<QString> port;     // the text after the host's ":", possibly empty
    QString path;
    std::optional<QString> query;    // without "?"
    std::optional<QString> fragment; // without "#"

    // Splits `text`; std::nullopt when it is no URL at all (characters a URL
    // cannot hold, a malformed authority or port).
    static std::optional<UrlParts> split(const QString& text);

    struct QueryItem {
        QString name;
        std::optional<QString> value; // absent when the item has no "="
    };
    // The "&"-separated items of the query, percent-decoded, in order, empty
    // items kept; no items when the query is absent or empty.
    std::vector<QueryItem> queryItems() const;

    // The URL text again from the parts.
    QString toString() const;
};

} // namespace vellora
