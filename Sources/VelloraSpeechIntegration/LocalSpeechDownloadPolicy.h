#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>

namespace vellora::LocalSpeechDownloadPolicy {

// HTTPS on port 443 to the model host, a subdomain of it, or one of the
// repository service's content-delivery hosts; no user name or password.
bool allowsRedirect(const QUrl& address);

// True exactly when the header names the bytes from `offset` to the last
// byte of a file of `total` bytes: "bytes <offset>-<total-1>/<total>".
bool acceptsContentRange(const std::optional<QString>& header, std::int64_t offset, std::int64_t total);

} // namespace vellora::LocalSpeechDownloadPolicy
