/*
 * Finds and starts a sound settings program. available() and open() both go through find(), which
 * searches anew on each call, so a program removed in between makes open() return false.
 */
#include "VelloraPlatform/SoundSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace vellora {

DesktopSoundSettings::DesktopSoundSettings(QStringList searchPaths) : m_searchPaths(std::move(searchPaths)) {}

DesktopSoundSettings::Program DesktopSoundSettings::find() const {
    // The order is the preference: with both installed, the first one is used.
    const std::pair<const char*, QStringList> candidates[] = {
        {"gnome-control-center", {QStringLiteral("sound")}},
        {"pavucontrol", {}},
    };
    for (const auto& [name, arguments] : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name), m_searchPaths);
        if (!path.isEmpty()) return {path, arguments};
    }
    // The empty path tells both callers that nothing was found.
    return {};
}

bool DesktopSoundSettings::available() const { return !find().path.isEmpty(); }

bool DesktopSoundSettings::open() {
    const Program program = find();
    if (program.path.isEmpty()) return false;
    // Detached: the settings window lives on after this process.
    return QProcess::startDetached(program.path, program.arguments);
}

} // namespace vellora
