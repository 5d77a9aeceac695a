#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellora {

// Calls `refresh` each time the application becomes active again and each
// time the application is told the locale changed: the moments a shown
// price may have gone stale. Lives as long as the sheet state that owns it.
class FreshnessTriggers final : public QObject {
    Q_OBJECT

public:
    FreshnessTriggers(std::function<void()> refresh, QObject* parent);
    ~FreshnessTriggers() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_refresh;
};

// Calls `fire` once when the watched expiry passes, on the boot clock so a
// suspend counts. A new expiry (or none) stops the running wait first; a
// stopped wait fires nothing, and neither does an expiry already past.
class ExpiryWatch {
public:
    explicit ExpiryWatch(std::function<void()> fire) : m_fire(std::make_shared<std::function<void()>>(std::move(fire))) {}
    ~ExpiryWatch() { m_stop.request_stop(); }
    ExpiryWatch(const ExpiryWatch&) = delete;
    ExpiryWatch& operator=(const ExpiryWatch&) = delete;

    void watch(const std::optional<QDateTime>& expiry);

private:
    std::shared_ptr<std::function<void()>> m_fire;
    std::optional<QDateTime> m_expiry;
    std::stop_source m_stop;
};

} // namespace vellora
