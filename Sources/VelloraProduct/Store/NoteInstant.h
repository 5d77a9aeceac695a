#pragma once

#include <QByteArrayView>
#include <QUtf8StringView>
#include <array>
#include <optional>

namespace vellora {

// A note's time stamp as milliseconds since the epoch: the stamps the store
// and the service write ("2026-03-05T09:15:30.123Z") are read without the
// general parser, anything else goes through it. None when it does not parse.
std::optional<qint64> noteInstant(QUtf8StringView text);

// The text the store writes for an instant ("2026-03-05T09:15:30.123Z"),
// for the years 0 to 9999.
using NoteStamp = std::array<char, 24>;
std::optional<NoteStamp> noteStamp(qint64 instant);
// Whether `text` is exactly what the store writes for `instant`.
bool isNoteStamp(QByteArrayView text, qint64 instant);

} // namespace vellora
