#include "VelloraProduct/Onboarding/SoundSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace vellora::SoundSettings {

std::optional<QStringList> command() {
    // The sound page of the common desktops' settings programs, then the
    // mixer most desktops without one install.
    static const QList<QStringList> candidates{
        {QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio")},
        {QStringLiteral("pavucontrol"), QStringLiteral("--tab=4")},
    };
    for (const QStringList& candidate : candidates) {
        const QString program = QStandardPaths::findExecutable(candidate.front());
        if (!program.isEmpty()) return QStringList{program} + candidate.mid(1);
    }
    return std::nullopt;
}

bool open() {
    const auto found = command();
    if (!found) return false;
    return QProcess::startDetached(found->front(), found->mid(1));
}

} // namespace vellora::SoundSettings
