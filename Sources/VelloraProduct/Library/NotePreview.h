#pragma once

#include <QString>

namespace vellora {

// The one line a library row shows under a note's title: the first line of
// the Markdown body with content, without one leading block marker and
// without emphasis and code markers; "No additional text" when nothing is
// left. Never empty.
QString notePreview(const QString& body);

} // namespace vellora
