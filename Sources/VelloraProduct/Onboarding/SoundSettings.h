#pragma once

#include <QStringList>
#include <optional>

namespace vellora {

// The desktop's sound settings, where its settings program has a page for
// them; the controls that open them are hidden when it has none.
namespace SoundSettings {
// The command that opens the page, or none.
std::optional<QStringList> command();
// Starts it detached; false when there is none or it could not start.
bool open();
} // namespace SoundSettings

} // namespace vellora
