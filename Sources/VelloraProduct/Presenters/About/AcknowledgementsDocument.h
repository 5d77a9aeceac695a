#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace vellora {

// The open-source notices as they ship, accepted only when they match their
// manifest ({"schema_version": 1, "updated": "yyyy-MM-dd", "notices_sha256":
// 64 lower-case hex digits, "notices_bytes": n}) byte for byte. Stateless;
// any thread.
struct AcknowledgementsDocument {
    enum class Failure { unavailableResources, invalidManifest, unsupportedSchema, invalidDate, integrityMismatch, invalidUTF8 };
    using Result = std::variant<AcknowledgementsDocument, Failure>;

    QString text;
    QString updated;
    QString sha256;
    qint64 byteCount = 0;

    bool operator==(const AcknowledgementsDocument&) const = default;

    // Reads both files afresh (either absent: unavailableResources).
    static Result load(const std::optional<QString>& noticesPath, const std::optional<QString>& manifestPath);
    // Throws Failure.
    static AcknowledgementsDocument validate(const QByteArray& notices, const QByteArray& manifest);
    static bool validDate(const QString& date);
};

} // namespace vellora
