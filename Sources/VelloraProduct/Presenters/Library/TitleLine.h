#pragma once

#include <QString>

namespace vellora {

// A note's title as the title field holds it: one line. Each line break
// (a CR LF pair counts as one) and each tab becomes one space, and the object
// replacement character that pasted rich text leaves for an image is
// dropped, since nothing can be drawn for it in plain text.
QString titleLine(const QString& text);

} // namespace vellora
