/*
 * Provides the timer-based pause and the standard delay lists for account retries and billing
 * follow-ups.
 */
#include "VelloraProduct/Models/Notes/AccountCheckRetry.h"
#include "VelloraProduct/Models/Notes/BillingFollowUp.h"

#include "VelloraPlatform/UrlOpener.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <cmath>

namespace vellora {

QCoro::Task<> sleepSeconds(double seconds) {
    // Written as a negation so that NaN returns at once too, like zero and negative values.
    if (!(seconds > 0)) co_return;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    // Rounds up to whole milliseconds: 0.0005 s becomes 1 ms, not 0. The cap keeps the cast within
    // int.
    timer.start(static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2.0e9)));
    co_await timer;
}

AccountCheckRetry AccountCheckRetry::standard() { return AccountCheckRetry({3, 10, 30, 60, 120}, {1, 2, 4}); }

BillingFollowUp BillingFollowUp::standard(std::shared_ptr<UrlOpener> browser) {
    // Without a browser the opener reports false.
    return BillingFollowUp({2, 3, 5, 10, 15, 20}, [browser](const QUrl& url) { return browser && browser->open(url); });
}

} // namespace vellora
