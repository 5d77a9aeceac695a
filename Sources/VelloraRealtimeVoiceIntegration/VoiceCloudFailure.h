#pragma once

#include "VelloraSupport/Error.h"

#include <QString>
#include <optional>
#include <variant>

namespace vellora {

// The error of every realtime voice request: a classified kind with its
// payload, the HTTP status (201 for an opening answer refused by the
// client's own checks, 401 for the local signed-out check, 0 for other
// refusals made on this side), the service's error code and the user
// sentence, which is also its description. A plain value; any thread.
class VoiceCloudFailure : public Error {
public:
    struct Kind {
        enum class Case {
            notEntitled,
            insufficientCredits,
            dailyLimit,
            conflict,
            rateLimited,
            unavailable,
            other,
            notAvailable,
            signedOut,
            openSessionLimit,
            sessionClosed,
            providerRejected,
            offline,
            invalidRequest,
            invalidResponse,
        };

        Case kind = Case::other;
        std::optional<QString> plan;            // notEntitled
        std::optional<qint64> balance;          // insufficientCredits
        std::optional<qint64> creditsPerMinute; // insufficientCredits
        std::optional<double> retryAfter;       // dailyLimit, conflict, rateLimited, unavailable
        int status = 0;                         // other

        static Kind notEntitled(std::optional<QString> plan = std::nullopt) {
            Kind k = of(Case::notEntitled);
            k.plan = std::move(plan);
            return k;
        }
        static Kind insufficientCredits(std::optional<qint64> balance = std::nullopt,
                                        std::optional<qint64> creditsPerMinute = std::nullopt) {
            Kind k = of(Case::insufficientCredits);
            k.balance = balance;
            k.creditsPerMinute = creditsPerMinute;
            return k;
        }
        static Kind dailyLimit(std::optional<double> after = std::nullopt) { return withRetry(Case::dailyLimit, after); }
        static Kind conflict(std::optional<double> after = std::nullopt) { return withRetry(Case::conflict, after); }
        static Kind rateLimited(std::optional<double> after = std::nullopt) { return withRetry(Case::rateLimited, after); }
        static Kind unavailable(std::optional<double> after = std::nullopt) { return withRetry(Case::unavailable, after); }
        static Kind other(int status) {
            Kind k = of(Case::other);
            k.status = status;
            return k;
        }
        static Kind of(Case c) {
            Kind k;
            k.kind = c;
            return k;
        }

        friend bool operator==(const Kind&, const Kind&) = default;

    private:
        static Kind withRetry(Case c, std::optional<double> after) {
            Kind k = of(c);
            k.retryAfter = after;
            return k;
        }
    };
    using Case = Kind::Case;

    static inline const QString transportUnsupported = QStringLiteral("voice_cloud_transport_unsupported");
    static inline const QString openLost = QStringLiteral("voice_cloud_open_lost");
    static inline const QString sessionNotFound = QStringLiteral("voice_cloud_session_not_found");

    VoiceCloudFailure(Kind kind, int status, std::optional<QString> code, QString message)
        : Error(std::move(message)), m_kind(std::move(kind)), m_status(status), m_code(std::move(code)) {}
    // The message is copy(for:) of the kind alone; the code never changes it.
    VoiceCloudFailure(Kind kind, int status, std::optional<QString> code = std::nullopt)
        : VoiceCloudFailure(kind, status, code, copy(kind)) {}

    static QString copy(const Kind& kind);
    static QString copy(const Kind& kind, const std::optional<QString>& code);

    const Kind& kind() const noexcept { return m_kind; }
    int status() const noexcept { return m_status; }
    const std::optional<QString>& code() const noexcept { return m_code; }
    const QString& message() const noexcept { return description(); }

    bool isTransient() const;
    bool isOfflineLike() const;
    bool openedNothing() const;
    bool sessionGone() const;
    std::optional<double> retryAfter() const;

    // The refusals this side makes before sending (status 0, no code).
    static VoiceCloudFailure invalidRequest(QString message = copy(Kind::of(Case::invalidRequest)));
    // The unreadable answer: 201 for openings, 0 for other operations, the
    // HTTP status for a 2xx body that does not decode.
    static VoiceCloudFailure invalidResponse(int status);
    static VoiceCloudFailure signedOut();
    static VoiceCloudFailure offline();

    friend bool operator==(const VoiceCloudFailure& a, const VoiceCloudFailure& b) {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_code == b.m_code && a.message() == b.message();
    }

private:
    Kind m_kind;
    int m_status;
    std::optional<QString> m_code;
};

} // namespace vellora
