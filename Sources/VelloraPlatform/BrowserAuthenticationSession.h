#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class CallbackUrlServer;
class UrlOpener;

// A login page shown in a browser that ends with a callback address of the
// application's scheme. `completion` is called exactly once with the
// address, or with no address and `cancelledLogin` true when the user
// cancelled (cancel()), or with neither when the session failed.
class BrowserAuthenticationSession {
public:
    struct Report {
        std::optional<QString> callbackUrl;
        bool cancelledLogin = false;
        QString failure; // a short technical reason when neither of the above
    };
    using Completion = std::function<void(const Report&)>;

    virtual ~BrowserAuthenticationSession() = default;
    // Shows the page; false when it could not be shown.
    virtual bool start() = 0;
    virtual void cancel() = 0;
};

// Makes a session for one page and callback scheme.
class BrowserAuthenticationSessionFactory {
public:
    virtual ~BrowserAuthenticationSessionFactory() = default;
    virtual std::unique_ptr<BrowserAuthenticationSession> make(const QUrl& page, const QString& callbackScheme,
                                                               BrowserAuthenticationSession::Completion completion) = 0;
};

// The user's default browser, with the callback coming back through the
// desktop's scheme handler and the local socket of CallbackUrlServer. A
// closed browser tab cannot be seen from here: the user cancels in the app.
class DesktopBrowserAuthenticationSessionFactory final : public BrowserAuthenticationSessionFactory {
public:
    DesktopBrowserAuthenticationSessionFactory(CallbackUrlServer& callbacks, UrlOpener& opener)
        : m_callbacks(callbacks), m_opener(opener) {}
    std::unique_ptr<BrowserAuthenticationSession> make(const QUrl& page, const QString& callbackScheme,
                                                       BrowserAuthenticationSession::Completion completion) override;

private:
    CallbackUrlServer& m_callbacks;
    UrlOpener& m_opener;
};

} // namespace vellora
