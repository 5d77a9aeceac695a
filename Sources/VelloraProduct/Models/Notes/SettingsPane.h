#pragma once

namespace vellora {

// The settings pane asked for.
enum class SettingsPane { general, audio, models, instructions, talk, usage, account };

} // namespace vellora
