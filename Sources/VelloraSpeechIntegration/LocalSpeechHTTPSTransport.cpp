#include "VelloraSpeechIntegration/LocalSpeechHTTPSTransport.h"

#include "VelloraSpeechIntegration/LocalSpeechDownloadPolicy.h"
#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/SpeechFiles.h"
#include "VelloraSupport/Cancellation.h"
#include "VelloraSupport/Error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

using Kind = LocalSpeechError::Kind;
constexpr int maximumHops = 16;

// One download into one partial file.
class ModelTransfer {
public:
    ModelTransfer(const LocalSpeechModel& model, const QString& partialPath, LocalSpeechModelTransport::Progress progress)
        : m_model(model), m_progress(std::move(progress)) {
        const qsizetype slash = partialPath.lastIndexOf(QLatin1Char('/'));
        SpeechFiles::directory(slash <= 0 ? QStringLiteral("/") : partialPath.left(slash), false);
        const QString name = SpeechFiles::lastComponent(partialPath);
        m_fd = ::open(QFile::encodeName(partialPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) throw LocalSpeechError::unsafeFile(name);
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid())
            throw LocalSpeechError::unsafeFile(name);
        m_offset = static_cast<std::int64_t>(st.st_size);
        if (m_offset > m_model.bytes) startOver();
    }

    ~ModelTransfer() {
        if (m_fd >= 0) {
            ::fsync(m_fd);
            ::close(m_fd);
        }
    }
    ModelTransfer(const ModelTransfer&) = delete;
    ModelTransfer& operator=(const ModelTransfer&) = delete;

    QCoro::Task<> run(const LocalSpeechTransportConfiguration& configuration, std::stop_token stop) {
        if (m_offset == m_model.bytes) {
            report();
            co_return;
        }
        wait::throwIfStopped(stop);
        QNetworkAccessManager network;
        network.setProxy(configuration.proxy);
        network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        QElapsedTimer clock;
        clock.start();
        QUrl address = m_model.source();
        for (int hop = 0;; ++hop) {
            if (hop > maximumHops) throw LocalSpeechError(Kind::downloadRefused);
            m_responded = false;
            m_accepted = false;
            m_redirect.reset();
            std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
                network.get(request(address, configuration)), [](QNetworkReply* r) { r->deleteLater(); });
            QNetworkReply* raw = reply.get();
            QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [this, raw] { respond(raw); });
            QObject::connect(raw, &QNetworkReply::readyRead, raw, [this, raw] { receive(raw); });
            const auto left = configuration.totalTimeout - std::chrono::milliseconds(clock.elapsed());
            if (left.count() <= 0) throw LocalSpeechError(Kind::downloadFailed);
            const auto outcome = co_await wait::forReply(raw, stop, left);
            if (outcome == wait::Outcome::timedOut) throw LocalSpeechError(Kind::downloadFailed);
            receive(raw);
            if (m_failure) throw *m_failure;
            if (m_redirect) {
                address = *m_redirect;
                continue;
            }
            if (!m_responded) throw LocalSpeechError(Kind::downloadFailed);
            ::fsync(m_fd);
            wait::throwIfStopped(stop);
            if (raw->error() == QNetworkReply::NoError && m_offset == m_model.bytes) co_return;
            throw LocalSpeechError(Kind::downloadFailed);
        }
    }

private:
    QNetworkRequest request(const QUrl& address, const LocalSpeechTransportConfiguration& configuration) const {
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setTransferTimeout(static_cast<int>(configuration.idleTimeout.count()));
        request.setSslConfiguration(configuration.ssl);
        // The body must arrive as the file's own bytes.
        request.setRawHeader("Accept-Encoding", "identity");
        if (m_offset >= 1) request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + "-");
        return request;
    }

    static void stopReply(QNetworkReply* reply) {
        if (reply->isRunning()) reply->abort();
    }

    void record(LocalSpeechError error) {
        if (!m_failure) m_failure = std::move(error);
    }

    void startOver() {
        if (::ftruncate(m_fd, 0) != 0) record(LocalSpeechError(Kind::downloadFailed));
        m_offset = 0;
    }

    void report() {
        if (m_progress) m_progress(m_offset);
    }

    void respond(QNetworkReply* reply) {
        if (m_responded) return;
        m_responded = true;
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid() || !LocalSpeechDownloadPolicy::allowsRedirect(reply->url())) {
            record(LocalSpeechError(Kind::downloadRefused));
            stopReply(reply);
            return;
        }
        const int status = statusValue.toInt();
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
            const QUrl target = location.isValid() ? reply->url().resolved(location) : QUrl();
            if (target.isValid() && LocalSpeechDownloadPolicy::allowsRedirect(target)) {
                m_redirect = target;
            } else {
                record(LocalSpeechError(Kind::downloadRefused));
            }
            stopReply(reply);
            return;
        }
        std::optional<LocalSpeechError> outcome;
        bool emptyFile = false;
        if (status == 200) {
            startOver();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() >= 0 && length.toLongLong() != m_model.bytes)
                outcome = LocalSpeechError(Kind::integrityMismatch);
        } else if (status == 206 && m_offset >= 1) {
            std::optional<QString> range;
            if (reply->hasRawHeader("Content-Range")) range = QString::fromLatin1(reply->rawHeader("Content-Range"));
            if (!LocalSpeechDownloadPolicy::acceptsContentRange(range, m_offset, m_model.bytes))
                outcome = LocalSpeechError(Kind::downloadRefused);
        } else {
            outcome = LocalSpeechError(Kind::downloadRefused);
            emptyFile = status == 416;
        }
        if (!outcome) {
            m_accepted = true;
            report();
            return;
        }
        record(*outcome);
        if (emptyFile) startOver();
        stopReply(reply);
    }

    void receive(QNetworkReply* reply) {
        if (!reply->isOpen()) return;
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty()) return;
        if (!m_responded) respond(reply);
        if (m_failure || !m_accepted) return;
        if (m_offset + piece.size() > m_model.bytes) {
            record(LocalSpeechError(Kind::integrityMismatch));
            startOver();
            stopReply(reply);
            return;
        }
        qsizetype written = 0;
        bool failed = false;
        while (written < piece.size()) {
            const ssize_t n = ::pwrite(m_fd, piece.constData() + written, static_cast<size_t>(piece.size() - written),
                                       static_cast<off_t>(m_offset + written));
            if (n < 0) {
                if (errno == EINTR) continue;
                failed = true;
                break;
            }
            if (n == 0) {
                failed = true;
                break;
            }
            written += n;
        }
        m_offset += written;
        if (failed) {
            record(LocalSpeechError(Kind::downloadFailed));
            stopReply(reply);
            return;
        }
        report();
    }

    LocalSpeechModel m_model;
    LocalSpeechModelTransport::Progress m_progress;
    int m_fd = -1;
    std::int64_t m_offset = 0;
    bool m_responded = false;
    bool m_accepted = false;
    std::optional<QUrl> m_redirect;
    std::optional<LocalSpeechError> m_failure;
};

} // namespace

LocalSpeechHTTPSTransport::LocalSpeechHTTPSTransport()
    : m_configuration([] { return LocalSpeechTransportConfiguration{}; }) {}

LocalSpeechHTTPSTransport::LocalSpeechHTTPSTransport(Configuration configuration)
    : m_configuration(std::move(configuration)) {}

QCoro::Task<> LocalSpeechHTTPSTransport::download(const LocalSpeechModel& model, const QString& partialPath,
                                                  Progress progress, std::stop_token stop) {
    const LocalSpeechTransportConfiguration configuration = m_configuration();
    const LocalSpeechModel record = model;
    auto transfer = std::make_unique<ModelTransfer>(record, partialPath, std::move(progress));
    co_await transfer->run(configuration, stop);
}

} // namespace vellora
