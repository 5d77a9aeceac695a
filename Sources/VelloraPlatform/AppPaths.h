#pragma once

#include <QString>

namespace vellora {

// Where the application keeps its data: the user's data home followed by the
// bundle identifier (~/.local/share/com.dunmere.vellora). The folder is
// resolved once per process and created private on first use.
class AppPaths {
public:
    // The application data folder of `bundleIdentifier`; honours XDG_DATA_HOME.
    static QString applicationDataFolder(const QString& bundleIdentifier);

    // A private sub-folder of the application data folder, created (0700)
    // when missing. Throws vellora::FileError.
    static QString privateFolder(const QString& bundleIdentifier, const QString& name);
};

} // namespace vellora
