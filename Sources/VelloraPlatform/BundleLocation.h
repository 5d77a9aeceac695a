#pragma once

#include <QString>

namespace vellora {

// Whether the running program is installed (bin/vellora with libexec/vellora/
// beside it, the application bundle of this platform) or runs from a build
// tree.
class BundleLocation {
public:
    // Decides from the folder of the running executable.
    static BundleLocation current();
    // Decides for an executable in `executableFolder` (for tests).
    static BundleLocation forExecutableFolder(const QString& executableFolder);

    bool isInstalled() const noexcept { return m_installed; }
    // <prefix>/libexec/vellora when installed, empty otherwise.
    const QString& helperFolder() const noexcept { return m_helperFolder; }

private:
    bool m_installed = false;
    QString m_helperFolder;
};

} // namespace vellora
