#pragma once

namespace vellora {

// Which capture panel the main window shows.
enum class CaptureSurface { hidden, record, talk };

} // namespace vellora
