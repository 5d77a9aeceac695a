/*
 * Runs one browser login. start() subscribes to the callback server and then opens the page; a
 * matching address, cancel() or the destructor ends the login through finish(), which gives up the
 * completion so that later endings report nothing.
 */
#include "VelloraPlatform/BrowserAuthenticationSession.h"

#include "VelloraPlatform/CallbackUrlServer.h"
#include "VelloraPlatform/UrlOpener.h"

#include <QPointer>

namespace vellora {
namespace {

class DesktopSession final : public BrowserAuthenticationSession {
public:
    DesktopSession(CallbackUrlServer& callbacks, UrlOpener& opener, QUrl page, QString scheme, Completion completion)
        : m_callbacks(&callbacks), m_opener(opener), m_page(std::move(page)), m_scheme(std::move(scheme)),
          m_completion(std::move(completion)) {}

    // A page released before it reported ends as a cancelled login, so that
    // nobody is left waiting for it.
    ~DesktopSession() override {
        if (m_started) finish(Report{std::nullopt, true, {}});
        QObject::disconnect(m_connection);
    }

    bool start() override {
        // Without a listening server no callback could arrive, so the page is not opened at all.
        if (!m_callbacks || !m_callbacks->isListening()) return false;
        // Connected before the browser opens, so that a quick callback is not missed.
        m_connection =
            QObject::connect(m_callbacks, &CallbackUrlServer::callbackReceived, m_callbacks, [this](const QString& address) {
                // The colon is part of the prefix: for scheme "abc", "abc:/done" matches and
                // "abcd:/done" does not.
                if (address.startsWith(m_scheme + QLatin1Char(':'))) finish(Report{address, false, {}});
            });
        if (!m_opener.open(m_page)) {
            QObject::disconnect(m_connection);
            // m_started stays false, so the destructor reports nothing after a failed start.
            return false;
        }
        m_started = true;
        return true;
    }

    void cancel() override { finish(Report{std::nullopt, true, {}}); }

private:
    void finish(const Report& report) {
        QObject::disconnect(m_connection);
        if (!m_completion) return;
        // Emptied before the call, so a completion that calls cancel() finds nothing left to
        // report; no member is read after it returns.
        auto completion = std::move(m_completion);
        m_completion = nullptr;
        completion(report);
    }

    bool m_started = false;
    QPointer<CallbackUrlServer> m_callbacks;
    UrlOpener& m_opener;
    QUrl m_page;
    QString m_scheme;
    Completion m_completion;
    QMetaObject::Connection m_connection;
};

} // namespace

std::unique_ptr<BrowserAuthenticationSession>
DesktopBrowserAuthenticationSessionFactory::make(const QUrl& page, const QString& callbackScheme,
                                                 BrowserAuthenticationSession::Completion completion) {
    return std::make_unique<DesktopSession>(m_callbacks, m_opener, page, callbackScheme, std::move(completion));
}

} // namespace vellora
