#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace vellora {

// The version text of the About and acknowledgements windows: "1.2 (34)",
// "1.2" without a build number, none without a short version.
struct ProductAboutVersion {
    std::optional<QString> value;

    // From an information list's "CFBundleShortVersionString" and
    // "CFBundleVersion", each read only when it is text.
    explicit ProductAboutVersion(const QVariantMap& info);
    ProductAboutVersion() = default;
    bool operator==(const ProductAboutVersion&) const = default;

    // "Version 1.2 (34)", or "Version unavailable".
    QString versionLine() const;
};

} // namespace vellora
