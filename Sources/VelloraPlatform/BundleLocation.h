#pragma once

#include <QString>

namespace vellora {

// Whether the running program is installed (bin/vellora with libexec/vellora/
// beside it, the application bundle of this platform), runs from its build
// tree (the build's marker file beside it), or neither: an installed copy in
// another layout, which gets neither the bundled helpers nor the build
// tree's overrides.
class BundleLocation {
public:
    // Decides from the folder of the running executable.
    static BundleLocation current();
    // Decides for an executable in `executableFolder` (for tests).
    static BundleLocation forExecutableFolder(const QString& executableFolder);

    bool isInstalled() const noexcept { return m_installed; }
    // True only where the build wrote its marker beside the program.
    bool isBuildTree() const noexcept { return m_buildTree; }
    // <prefix>/libexec/vellora when installed, empty otherwise.
    const QString& helperFolder() const noexcept { return m_helperFolder; }

private:
    bool m_installed = false;
    bool m_buildTree = false;
    QString m_helperFolder;
};

} // namespace vellora
