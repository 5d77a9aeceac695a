#pragma once

#include <QString>
#include <QUtf8StringView>

namespace vellora {

// The one line a library row shows under a note's title: the first line of
// the Markdown body with content, without one leading block marker and
// without emphasis and code markers; "No additional text" when nothing is
// left. Never empty.
QString notePreview(const QString& body);
// The same for a body kept as UTF-8, decoding only the part it shows.
QString notePreview(QUtf8StringView body);

} // namespace vellora
