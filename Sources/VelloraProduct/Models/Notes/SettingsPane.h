#pragma once

#include <QString>
#include <optional>

namespace vellora {

// The settings pane asked for.
enum class SettingsPane { general, audio, models, instructions, talk, usage, account };

// The pane asked for as the place of what it says ("default" before one was chosen).
inline QString settingsPaneID(const std::optional<SettingsPane>& pane) {
    return pane ? QString::number(static_cast<int>(*pane)) : QStringLiteral("default");
}

} // namespace vellora
