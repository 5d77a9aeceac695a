#pragma once

#include <QUrl>

namespace vellora::update {

// An address the updater may fetch: https, a host, and nothing else that
// could change whom it talks to or what it asks for (no user, password,
// query, not even a bare "?", nor fragment).
bool isStrictHttpsAddress(const QUrl& url);

} // namespace vellora::update
