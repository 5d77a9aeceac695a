#pragma once

#include <QString>
#include <QUrl>

namespace vellora {

// Which service the application talks to and in which flavour it runs: the
// service base (in the notes client's normalised form, path ending in
// exactly one "/"), the flavour's bundle identifier and the development
// flag. An immutable value; every one that exists was validated when made.
class ServiceConfiguration {
public:
    static inline const QString productionBundleID = QStringLiteral("com.dunmere.vellora");
    static inline const QString developmentBundleID = QStringLiteral("com.dunmere.vellora.dev");
    static inline const QString productionServiceBase = QStringLiteral("https://api.vellora.app/api/v1/");

    // The production configuration, whatever this build's own flavour:
    // the production base and bundle identifier, development flag clear.
    // Throws like the initialiser (it cannot fail for the fixed base).
    static ServiceConfiguration current();

    // Validates the base through the notes client (plain HTTP to a loopback
    // host only with the development flag) and throws its NotesAPIError
    // unchanged when it refuses; then throws CloudError "Invalid application
    // service configuration." when the bundle identifier does not match the
    // flag, or, without the flag, the base is not the production base. The
    // base is taken as text, as written: a parsed URL would have folded the
    // case of its scheme before the notes client could judge it.
    ServiceConfiguration(const QString& apiBase, const QString& bundleID, bool isDevelopment);

    const QUrl& apiBase() const noexcept { return m_apiBase; }
    const QString& bundleID() const noexcept { return m_bundleID; }
    bool isDevelopment() const noexcept { return m_isDevelopment; }
    // The sign-in redirect address: the bundle identifier + ":/auth/callback".
    QString callbackURI() const { return m_bundleID + QStringLiteral(":/auth/callback"); }

private:
    QUrl m_apiBase;
    QString m_bundleID;
    bool m_isDevelopment;
};

} // namespace vellora
