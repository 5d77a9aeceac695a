/*
 * Turns the host settings compiled into the program into two fixed sets, one per kind of payment
 * page, and the web application's address for display.
 */
#include "VelloraCloudIntegration/BillingHosts.h"

namespace vellora {

const QSet<QString>& BillingHosts::checkout() {
    // Built once, on first use; callers share this one set by reference.
    static const QSet<QString> hosts{QString::fromUtf8(VELLORA_CHECKOUT_HOST), QString::fromUtf8(VELLORA_PAYMENT_HOST),
                                     QString::fromUtf8(VELLORA_SECOND_PAYMENT_HOST)};
    return hosts;
}

const QSet<QString>& BillingHosts::portal() {
    static const QSet<QString> hosts{QString::fromUtf8(VELLORA_PORTAL_HOST), QString::fromUtf8(VELLORA_PAYMENT_HOST),
                                     QString::fromUtf8(VELLORA_SECOND_PAYMENT_HOST)};
    return hosts;
}

QString BillingHosts::webApplication() { return QString::fromUtf8(VELLORA_WEB_HOST) + QStringLiteral("/app"); }

} // namespace vellora
