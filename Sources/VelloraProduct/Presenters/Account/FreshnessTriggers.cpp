/*
 * Runs a callback when the application becomes active or its locale changes, and another when a
 * given expiry passes; a new expiry replaces the wait for the former one.
 */
#include "VelloraProduct/Presenters/Account/FreshnessTriggers.h"

#include <QEvent>
#include <QGuiApplication>

#include "VelloraSupport/ContinuousSleep.h"

namespace vellora {

FreshnessTriggers::FreshnessTriggers(std::function<void()> refresh, QObject* parent)
    : QObject(parent), m_refresh(std::move(refresh)) {
    auto* application = qGuiApp;
    if (!application) return;
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) m_refresh();
    });
    application->installEventFilter(this);
}

FreshnessTriggers::~FreshnessTriggers() {
    if (qGuiApp) qGuiApp->removeEventFilter(this);
}

bool FreshnessTriggers::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application also sees events of other objects; the first test leaves those
    // out.
    if (watched == qGuiApp && event->type() == QEvent::LocaleChange) m_refresh();
    return false;
}

void ExpiryWatch::watch(const std::optional<QDateTime>& expiry) {
    if (expiry == m_expiry) return;
    m_expiry = expiry;
    m_stop.request_stop();
    m_stop = std::stop_source();
    if (!expiry) return;
    const qint64 milliseconds = QDateTime::currentDateTimeUtc().msecsTo(*expiry);
    if (milliseconds <= 0) return;
    // The lambda object is gone after this statement while its coroutine sleeps on, so its data
    // comes as parameters, which the coroutine keeps, not as captures.
    [](std::shared_ptr<std::function<void()>> fire, std::stop_token stop, double seconds) -> QCoro::Task<> {
        co_await sleepContinuously(seconds, stop);
        if (!stop.stop_requested()) (*fire)();
    }(m_fire, m_stop.get_token(), double(milliseconds) / 1000.0);
}

} // namespace vellora
