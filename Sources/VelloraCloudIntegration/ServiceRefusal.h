#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vellora {

// The service's JSON error body, {"error": {"code", "message", "details":
// {"reason"}}}, every field optional. Read only by the request pipeline, for
// the refusals whose service code matters.
struct ServiceRefusal {
    struct Body {
        struct Details {
            std::optional<QString> reason;
        };
        std::optional<QString> code;
        std::optional<QString> message;
        std::optional<Details> details;
    };
    std::optional<Body> error;

    // Decodes an error body. A missing or null key is an absent field; any
    // other value of the wrong JSON type, a body that is not one JSON object
    // or JSON cut off part-way gives no refusal at all. Never throws.
    static std::optional<ServiceRefusal> decode(const QByteArray& body);

    // The refusal reasons the application acts on, the only ones carried on.
    static bool isAcceptedReason(const QString& reason);
};

} // namespace vellora
