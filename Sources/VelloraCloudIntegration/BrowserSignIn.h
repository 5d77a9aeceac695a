#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraPlatform/BrowserAuthenticationSession.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

namespace vellora {

class BrowserSignInCallback;

// Sign-in on the service's own login page in the user's browser, ending in
// the PKCE exchange. One attempt at a time; main thread only. The attempt
// waits (without blocking) until the callback arrives, the browser cannot be
// opened, or cancel() is called while the page is open. The attempt keeps
// its state apart from this object: destroyed mid-attempt, this object stops
// the attempt's requests and cancels its page, and the attempt ends
// (CancelledError or "Sign-in cancelled.") without touching it.
class BrowserSignIn : public QObject {
    Q_OBJECT
public:
    enum class Provider { google };

    explicit BrowserSignIn(BrowserAuthenticationSessionFactory& sessions, QObject* parent = nullptr);
    ~BrowserSignIn() override;

    // Returns the signed-in session; throws CloudError with the sentence of
    // the failing step (the pipeline's errors pass unchanged).
    QCoro::Task<AccountSession> signIn(ProductService service, std::optional<Provider> provider = std::nullopt);

    // Cancels an open browser page; does nothing otherwise.
    void cancel();
    bool isOpen() const noexcept;

    // The page address with "provider=google" added to its fragment.
    static QString hinting(Provider provider, const QString& url);

private:
    struct Attempts;
    static QCoro::Task<AccountSession> attempt(std::shared_ptr<Attempts> attempts, ProductService service,
                                               std::optional<Provider> provider);
    static QCoro::Task<AccountSession> performSignIn(std::shared_ptr<Attempts> attempts, ProductService service,
                                                     std::optional<Provider> provider);

    std::shared_ptr<Attempts> m_attempts;
};

} // namespace vellora
