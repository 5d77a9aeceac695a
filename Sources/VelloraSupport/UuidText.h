#pragma once

#include <QStringView>

namespace vellora {

// Whether `text` is a UUID in its standard text form: 32 hexadecimal
// digits in either case, grouped 8-4-4-4-12 with hyphens (36 characters),
// nothing around them (no braces, no URN prefix). Any version and variant
// pass, the nil UUID included. Stricter rules (lower case only, version
// and variant digits) are their callers' own.
bool isUuidText(QStringView text) noexcept;

} // namespace vellora
