#pragma once

#include <QUtf8StringView>
#include <optional>

namespace vellora {

// A note's time stamp as milliseconds since the epoch: the stamps the store
// and the service write ("2026-03-05T09:15:30.123Z") are read without the
// general parser, anything else goes through it. None when it does not parse.
std::optional<qint64> noteInstant(QUtf8StringView text);

} // namespace vellora
