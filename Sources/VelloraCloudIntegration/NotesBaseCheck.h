#pragma once

#include <QUrl>

namespace vellora {

// The notes client's normalised form of a service base (path ending in
// exactly one "/"), checked by the notes client's own rules: plain HTTP is
// accepted only to a loopback host and only when `allowHTTPLoopback` is set.
// Throws the notes client's NotesAPIError ("invalid_authority") unchanged.
QUrl notesClientBase(const QUrl& base, bool allowHTTPLoopback);

} // namespace vellora
