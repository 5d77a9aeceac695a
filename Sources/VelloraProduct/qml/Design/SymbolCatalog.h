#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vellora::design {

// The platform symbol names the views use ("checkmark.circle",
// "xmark.octagon.fill", …), each bundled at build time as a symbolic icon of
// the desktop's icon theme or, where the theme has no such shape, as a
// drawing of our own (Symbols.txt holds the table; a missing icon fails the
// build).
QStringList symbolNames();
bool hasSymbol(const QString& name);
QString symbolResourcePath(const QString& name);

// The symbol drawn in one colour at `size` device pixels; a null image when
// the name is not in the table.
QImage renderSymbol(const QString& name, const QSize& size, const QColor& color);

} // namespace vellora::design
