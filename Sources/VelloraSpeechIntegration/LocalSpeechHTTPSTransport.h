#pragma once

#include "VelloraSpeechIntegration/LocalSpeechModelTransport.h"

#include <QNetworkProxy>
#include <QSslConfiguration>
#include <chrono>
#include <functional>

namespace vellora {

// What one download's connection uses. The default trusts the system's
// certificate authorities and takes the application's proxy setting.
struct LocalSpeechTransportConfiguration {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::DefaultProxy);
    std::chrono::milliseconds idleTimeout{60'000};     // longest silence between two pieces of data
    std::chrono::milliseconds totalTimeout{3'600'000}; // longest whole download
};

// Downloads a model from its pinned HTTPS source, resuming with a byte range
// from the partial file's length. Redirects are followed by hand, each hop
// checked by LocalSpeechDownloadPolicy. Every byte is written at its own
// offset. Runs on the caller's thread, which needs an event loop; each hop is
// one isolated exchange (http::exchange: no cookies, cache or stored
// credentials, one request on the wire).
class LocalSpeechHTTPSTransport : public LocalSpeechModelTransport {
public:
    using Configuration = std::function<LocalSpeechTransportConfiguration()>;

    LocalSpeechHTTPSTransport();
    explicit LocalSpeechHTTPSTransport(Configuration configuration);

    QCoro::Task<> download(const LocalSpeechModel& model, const QString& partialPath, Progress progress,
                           std::stop_token stop) override;

private:
    Configuration m_configuration;
};

} // namespace vellora
