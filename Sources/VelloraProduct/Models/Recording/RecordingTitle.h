#pragma once

#include <QString>

namespace vellora {

// The title of a recording's note: the transcript's first non-empty line,
// untrimmed, cut to 70 user-perceived characters; "Voice note" without one.
// Lines end at LF, VT, FF, CR, CR LF, NEL, LS and PS.
QString recordingTitle(const QString& transcript);

} // namespace vellora
