#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace vellora {

// Whether this build may update itself, decided once at launch from its
// bundle identifier and information list; what the updater needs of them.
// Throws ProductUpdateError (unavailable) for any build that fails a check,
// without saying which.
class ProductUpdateConfiguration {
public:
    static inline const QString productionBundleIdentifier = QStringLiteral("com.dunmere.vellora");

    ProductUpdateConfiguration(const std::optional<QString>& bundleIdentifier, const QVariantMap& info);

    const QUrl& feedURL() const noexcept { return m_feedURL; }
    // Base64 of the 32-byte Ed25519 public key, exactly as the list holds it.
    const QString& publicKey() const noexcept { return m_publicKey; }

    bool operator==(const ProductUpdateConfiguration&) const = default;

private:
    QUrl m_feedURL;
    QString m_publicKey;
};

} // namespace vellora
