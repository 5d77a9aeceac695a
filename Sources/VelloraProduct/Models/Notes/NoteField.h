#pragma once

namespace vellora {

// The text field of a note's draft that an edit replaces.
enum class NoteField { title, body, labels };

} // namespace vellora
